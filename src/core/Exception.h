#pragma once

#include "AnsiString.h"

#include <exception>

// The one kind of failure in the program: a message in code page 932 that the
// application's failure report shows. Nothing below the application catches it.
class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

    AnsiString Message;
    // What lay behind the failure (a path, the system's or SQLite's own words), for the
    // log only: the message the user sees stays the program's own. Empty when nothing
    // more is known.
    AnsiString Cause;
};

#define PLAQO_EXCEPTION_CLASS(Name, Base)                                                          \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const override { return #Name; }                                   \
    };

// The silent failure: reported by nothing.
PLAQO_EXCEPTION_CLASS(EAbort, Exception)
// The system refused a resource: a window, a timer, another line in a list.
PLAQO_EXCEPTION_CLASS(EOutOfResources, Exception)
PLAQO_EXCEPTION_CLASS(ERegistryException, Exception)

// A file failure carries the system error code that chose its message.
class EInOutError : public Exception {
public:
    EInOutError(int code, AnsiString message) : Exception(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};
