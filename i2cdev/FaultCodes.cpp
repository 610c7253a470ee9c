// Fault codes for the board's failures, in the words every front end uses.
#include "i2cdev/FaultCodes.h"

#include <cerrno>

#include "adapter/SearchReport.h"
#include "transaction/StepWords.h"

namespace vorn::i2cdev {
namespace {

int ErrnoOf(const transaction::StepFailure& failure) {
    if (failure.exchange.sysError != 0) {
        return EIO;
    }
    if (failure.held) {
        return EBUSY;  // the kernel's code for a bus that stays busy after its recovery
    }
    if (failure.refused) {
        return failure.AtAddress() ? ENXIO : EREMOTEIO;
    }
    if (failure.exchange.received <= 0) {
        return ETIMEDOUT;
    }
    return EIO;
}

}  // namespace

Fault FaultOf(const transaction::StepFailure& failure) {
    const std::string gone = DeviceGoneText(failure.exchange);
    return {ErrnoOf(failure), gone.empty() ? transaction::DescribeStepFailure(failure)
                                           : transaction::DescribeStep(failure.step) + ": " + gone};
}

}  // namespace vorn::i2cdev
