// The parallel port through the kernel's ppdev driver: the port is claimed once when opened
// and released when closed; each register access is one ioctl.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/parport/port_io.hpp"

namespace platform {
namespace {

constexpr const char* kDevice = "/dev/parport0";

class PpdevPort : public PortIo {
 public:
  explicit PpdevPort(int fd) : fd_(fd) {}
  ~PpdevPort() override {
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void Out(uint16_t address, uint8_t value) override {
    if (address == kPortData) ioctl(fd_, PPWDATA, &value);
    if (address == kPortControl) ioctl(fd_, PPWCONTROL, &value);
  }
  uint8_t In(uint16_t address) override {
    unsigned char value = 0xFF;
    if (address == kPortStatus && ioctl(fd_, PPRSTATUS, &value) < 0) value = 0xFF;
    return value;
  }

 private:
  int fd_;
};

}  // namespace

Result<std::unique_ptr<PortIo>> OpenParallelPort() {
  const int fd = open(kDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0) return Error::FromErrno(std::string("open ") + kDevice);
  if (ioctl(fd, PPCLAIM) < 0) {
    Error error = Error::FromErrno(std::string("claim ") + kDevice);
    close(fd);
    return error;
  }
  return std::unique_ptr<PortIo>(std::make_unique<PpdevPort>(fd));
}

}  // namespace platform
