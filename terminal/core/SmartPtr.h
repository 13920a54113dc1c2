// A reference-counted pointer that owns its object: copies share the count,
// which may change on any thread; the last release destroys the object. The
// object itself is not guarded.
#pragma once
#include <memory>
#include <type_traits>

namespace kestra {

template <class T>
class SmartPtr {
public:
    SmartPtr() = default;
    // Takes ownership of the object.
    explicit SmartPtr(T* object) : object_(object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(const SmartPtr<U>& other) : object_(other.object_)
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(SmartPtr<U>&& other) : object_(std::move(other.object_))
    {
    }

    // Builds the object in place.
    template <class... Args>
    static SmartPtr Make(Args&&... args)
    {
        SmartPtr p;
        p.object_ = std::make_shared<T>(std::forward<Args>(args)...);
        return p;
    }

    // Releases the object (destroyed when this was the last reference).
    void Release() { object_.reset(); }

    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // References held to the object (0 when empty).
    long UseCount() const { return object_.use_count(); }

    friend bool operator==(const SmartPtr& a, const SmartPtr& b) { return a.object_ == b.object_; }

private:
    template <class U>
    friend class SmartPtr;
    std::shared_ptr<T> object_;
};

}  // namespace kestra
