#pragma once
// The waiting half of Dispatcher::send for a dispatcher that keeps its queue in a shared state
// with a `mutex`, a `completed` condition and a `closed` flag: the dispatcher sets `closed` and
// notifies `completed` when it goes, dropping what it has not run.
#include <memory>
#include <mutex>

#include "comm/Dispatcher.h"

namespace ktr::comm {

// Posts `fn` and waits until it has run (true) or was dropped (false). Not on the owner thread.
// `shared` is taken by value: the dispatcher, and its own pointer, may go while the caller waits.
template <typename Shared>
bool PostAndWait(Dispatcher &dispatcher, std::shared_ptr<Shared> shared, Dispatcher::Task fn) {
    struct Completion {
        bool finished = false;
        bool ran = false;
    };
    auto completion = std::make_shared<Completion>();
    dispatcher.post([shared, completion, fn = std::move(fn)] {
        fn();
        {
            std::lock_guard lock(shared->mutex);
            completion->ran = true;
            completion->finished = true;
        }
        shared->completed.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->completed.wait(lock, [&] { return completion->finished || shared->closed; });
    return completion->ran;
}

} // namespace ktr::comm
