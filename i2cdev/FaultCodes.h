// The errno of each way the board fails, as Linux's I2C drivers report them.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"
#include "transaction/StepFailure.h"

namespace vorn::i2cdev {

// The board's failure as a fault code and its words ("address 0x51 (write, byte 0xa2): not
// acknowledged (status 0xb0)"):
//   the serial device failed (unplugged, gone)              EIO
//   an address byte not acknowledged                        ENXIO
//   a data byte not acknowledged                            EREMOTEIO
//   no reply from the board at all                          ETIMEDOUT
//   the bus held by a device, after the bus reset too        EBUSY
//   a short reply, a wrong status, a reply not trusted       EIO
struct Fault {
    int errnum = 0;
    std::string what;
};

Fault FaultOf(const transaction::StepFailure& failure);

}  // namespace vorn::i2cdev
