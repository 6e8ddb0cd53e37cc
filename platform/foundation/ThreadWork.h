#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Work that runs on a thread of its own and ends by posting to a queue: a
// network transfer, the headless browser playing a sign-in. A test in virtual
// time waits in real time only while some is outstanding; with none, nothing
// can arrive from outside and its clock may move on at once.
//
// Call beginThreadWork() before handing the work to its thread, and
// endThreadWork() once its last post is queued.
void beginThreadWork();
void endThreadWork();
std::size_t threadWorkOutstanding();

// Called, on the working thread, each time some work ends; a test
// environment wakes its waiting test thread with it. Empty to stop.
void setThreadWorkEndedObserver(std::function<void()> observer);

} // namespace platform
