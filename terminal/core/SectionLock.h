// A scoped lock over a re-entrant critical section that may be released early
// and taken again within the same scope.
#pragma once
#include <mutex>

class CSectionLock {
public:
    // Enters the section.
    explicit CSectionLock(std::recursive_mutex& section) : section_(&section)
    {
        section_->lock();
        held_ = true;
    }
    ~CSectionLock()
    {
        if (held_) section_->unlock();
    }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

    // Enters only when not held.
    void Lock()
    {
        if (!held_) {
            section_->lock();
            held_ = true;
        }
    }
    // Leaves only when held.
    void Unlock()
    {
        if (held_) {
            section_->unlock();
            held_ = false;
        }
    }
    bool IsHeld() const { return held_; }

private:
    bool held_ = false;
    std::recursive_mutex* section_;
};
