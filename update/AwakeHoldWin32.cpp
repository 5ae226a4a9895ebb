// Windows: the worker's thread asks the system to stay up while it runs. The state belongs to
// the thread that set it, which is also the one that releases the hold.
#include "update/AwakeHold.h"

#include <windows.h>

#include "base/win32/WideText.h"

namespace ktr::update {
namespace {

class ExecutionStateHold final : public AwakeHold {
public:
    ExecutionStateHold() = default;
    ~ExecutionStateHold() override { ::SetThreadExecutionState(ES_CONTINUOUS); }
    ExecutionStateHold(const ExecutionStateHold &) = delete;
    ExecutionStateHold &operator=(const ExecutionStateHold &) = delete;
};

} // namespace

std::unique_ptr<AwakeHold> HoldSystemAwake(std::string &problem) {
    if (::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0) {
        problem = SystemErrorText(::GetLastError());
        return nullptr;
    }
    return std::make_unique<ExecutionStateHold>();
}

} // namespace ktr::update
