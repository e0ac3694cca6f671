#pragma once
// Jobs whose body must run on the UI thread. The worker hands the body over
// and waits until it has run. Bodies run one after the other, never inside
// each other: a body queued while another one runs a message box waits until
// that one has ended.
#include <functional>

// Called on a worker thread; returns after body has run on the UI thread.
// An exception that escapes body is dropped without a message.
void runBodyOnUiThread(std::function<void()> body);
