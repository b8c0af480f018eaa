#pragma once

#include <functional>

class TObject;

// An event handler of the program: takes the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Every control and window of the program is a TObject, so handlers can take any.
class TObject {
public:
    virtual ~TObject() = default;
};

// Runs a handler of the program so that a failure leaving it is reported in the error
// box and the program goes on. Every way into the program's handlers passes here.
void CallHandler(const std::function<void()>& handler);
