// Tasks handed between threads. A task always lives on the heap and belongs to whoever
// it was handed to; that receiver ends it with release(), never with delete.
#pragma once

#include <type_traits>
#include <utility>

class Runable {
public:
    virtual void release() { delete this; }
    virtual ~Runable() = default;
    virtual void run() = 0;

protected:
    Runable() = default;
    Runable(const Runable&) = delete;
    Runable& operator=(const Runable&) = delete;
};

// Calls a member function without arguments on an object the task does not own.
template <class T>
class MemberFuncRunable : public Runable {
public:
    using Method = void (T::*)();
    MemberFuncRunable(T* object, Method method) : object_(object), method_(method) {}
    void run() override {
        if (object_ != nullptr && method_ != nullptr) (object_->*method_)();
    }

private:
    T* object_;
    Method method_;
};

// Calls a callable (usually a lambda); its captures die with the task.
template <class F>
class FunctionRunable : public Runable {
public:
    explicit FunctionRunable(F function) : function_(std::move(function)) {}
    void run() override { function_(); }

private:
    F function_;
};

template <class T>
Runable* makeMemberFuncRunable(T* object, void (T::*method)()) {
    return new MemberFuncRunable<T>(object, method);
}

template <class F>
Runable* makeFunctionRunable(F&& function) {
    return new FunctionRunable<std::decay_t<F>>(std::forward<F>(function));
}
