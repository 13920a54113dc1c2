// Callbacks with one argument: an interface, and its implementation bound to
// an object and one of its member functions (the object is not owned).
#pragma once

namespace kestra {

template <class Arg>
class Handler {
public:
    virtual ~Handler() = default;
    virtual void Invoke(Arg argument) = 0;
};

template <class Object, class Arg>
class BoundHandler final : public Handler<Arg> {
public:
    using Method = void (Object::*)(Arg);
    BoundHandler(Object* object, Method method) : object_(object), method_(method) {}
    void Invoke(Arg argument) override { (object_->*method_)(argument); }

private:
    Object* object_;
    Method method_;
};

}  // namespace kestra
