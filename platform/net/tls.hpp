// TLS client sessions through OpenSSL 3, which is not linked: libcrypto.so.3 and libssl.so.3
// are loaded by name on first use and each function is looked up by its name; a function
// that is missing answers 0. Without the libraries no session can be made.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform::net {

// The codes of SSL_get_error that the callers tell apart.
enum TlsCode : int {
  kTlsNone = 0,
  kTlsSsl = 1,
  kTlsWantRead = 2,
  kTlsWantWrite = 3,
  kTlsSyscall = 5,
  kTlsZeroReturn = 6,
};

// One call's outcome: the call's own answer and, when it is not above 0, SSL_get_error's code.
struct TlsIo {
  int result = 0;
  int code = kTlsNone;
};

class TlsSession {
 public:
  virtual ~TlsSession() = default;  // sends the close notice and frees the session
  virtual TlsIo Handshake() = 0;
  virtual TlsIo Read(std::span<char> buffer) = 0;
  virtual TlsIo Write(std::string_view bytes) = 0;
  virtual int Pending() = 0;  // decrypted bytes waiting to be read
};

// A client session over the connected `socket` that sends `host` as its server name (SNI);
// nullptr when the libraries cannot be loaded or refuse. Certificates are not verified, and
// a server that closes without a close notice ends the connection like one that sends it.
std::unique_ptr<TlsSession> NewTlsSession(int socket, const std::string& host);

// The library names to load (tests make TLS missing with names that do not exist); the next
// session loads them. Sessions already made keep the library they were made with.
void SetTlsLibraryNames(std::string crypto, std::string ssl);

}  // namespace platform::net
