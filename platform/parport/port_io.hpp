// Byte access to the parallel port's three registers by their PC addresses (data 0x378,
// status 0x379, control 0x37A), for switch matrices wired to the port.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/result.hpp"

namespace platform {

constexpr uint16_t kPortData = 0x378;
constexpr uint16_t kPortStatus = 0x379;
constexpr uint16_t kPortControl = 0x37A;

class PortIo {
 public:
  virtual ~PortIo() = default;
  // Writes a register; writes to other addresses are ignored.
  virtual void Out(uint16_t address, uint8_t value) = 0;
  // Reads a register; other addresses read 0xFF, as an absent port does.
  virtual uint8_t In(uint16_t address) = 0;
};

// The first parallel port of the host (ppdev, /dev/parport0), claimed for this process until
// the object goes; an error when there is none or it cannot be claimed.
Result<std::unique_ptr<PortIo>> OpenParallelPort();

}  // namespace platform
