// OpenSSL 3 loaded on first use: the functions a TLS client needs, each looked up by name.
#include "platform/net/tls.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/library/host_library.hpp"
#include "platform/sigpipe_guard.hpp"

namespace platform::net {
namespace {

// OpenSSL's own values for the calls below.
constexpr int kCtrlSetTlsextHostname = 55;  // SSL_CTRL_SET_TLSEXT_HOSTNAME
constexpr long kNameTypeHostName = 0;       // TLSEXT_NAMETYPE_host_name
constexpr uint64_t kOptionIgnoreUnexpectedEof = uint64_t{1} << 7;  // SSL_OP_IGNORE_UNEXPECTED_EOF
constexpr uint64_t kInitLoadStrings = 0x00200000L | 0x00000002L;  // SSL and crypto error strings

// A function of the library, looked up by name; calling one that is missing answers 0.
template <typename R, typename... Args>
class Function {
 public:
  void Find(void* library, const char* name) {
    pointer_ = reinterpret_cast<R (*)(Args...)>(HostSymbol(library, name));
  }
  R operator()(Args... args) const {
    if (pointer_ == nullptr) return R{};
    return pointer_(args...);
  }

 private:
  R (*pointer_)(Args...) = nullptr;
};

template <typename... Args>
class Procedure {  // the same for functions without an answer
 public:
  void Find(void* library, const char* name) {
    pointer_ = reinterpret_cast<void (*)(Args...)>(HostSymbol(library, name));
  }
  void operator()(Args... args) const {
    if (pointer_ != nullptr) pointer_(args...);
  }

 private:
  void (*pointer_)(Args...) = nullptr;
};

struct Library {
  void* crypto = nullptr;
  void* ssl = nullptr;
  void* context = nullptr;  // SSL_CTX*, made once and kept for the process
  Function<int, uint64_t, const void*> init_ssl;
  Function<const void*> tls_method;
  Function<const void*> sslv23_method;
  Function<void*, const void*> ctx_new;
  Function<uint64_t, void*, uint64_t> ctx_set_options;
  Function<void*, void*> ssl_new;
  Function<int, void*, int> set_fd;
  Function<long, void*, int, long, void*> ctrl;
  Function<int, void*> connect;
  Function<int, void*, void*, int> read;
  Function<int, void*, const void*, int> write;
  Function<int, const void*> pending;
  Function<int, const void*, int> get_error;
  Function<int, void*> shutdown;
  Procedure<void*> free;
  Procedure<void*> ctx_free;

  // Sessions keep their library alive, so no session uses the context after this. The
  // libraries themselves stay loaded.
  ~Library() {
    if (context != nullptr) ctx_free(context);
  }
};

struct Loader {
  std::mutex mutex;
  std::string crypto_name = "libcrypto.so.3";
  std::string ssl_name = "libssl.so.3";
  std::shared_ptr<Library> loaded;  // null until the first session, and after new names
};

Loader& TheLoader() {
  static Loader* loader = new Loader;  // outlives sessions closed by static destructors
  return *loader;
}

std::shared_ptr<Library> Load(const std::string& crypto_name, const std::string& ssl_name) {
  auto library = std::make_shared<Library>();
  library->crypto = OpenHostLibrary("crypto", crypto_name.c_str());
  library->ssl = library->crypto ? OpenHostLibrary("ssl", ssl_name.c_str()) : nullptr;
  if (library->ssl == nullptr) return library;  // no TLS: every session fails
  void* s = library->ssl;
  library->init_ssl.Find(s, "OPENSSL_init_ssl");
  library->tls_method.Find(s, "TLS_method");
  library->sslv23_method.Find(s, "SSLv23_method");
  library->ctx_new.Find(s, "SSL_CTX_new");
  library->ctx_set_options.Find(s, "SSL_CTX_set_options");
  library->ssl_new.Find(s, "SSL_new");
  library->set_fd.Find(s, "SSL_set_fd");
  library->ctrl.Find(s, "SSL_ctrl");
  library->connect.Find(s, "SSL_connect");
  library->read.Find(s, "SSL_read");
  library->write.Find(s, "SSL_write");
  library->pending.Find(s, "SSL_pending");
  library->get_error.Find(s, "SSL_get_error");
  library->shutdown.Find(s, "SSL_shutdown");
  library->free.Find(s, "SSL_free");
  library->ctx_free.Find(s, "SSL_CTX_free");
  library->init_ssl(kInitLoadStrings, nullptr);
  library->context = library->ctx_new(library->tls_method());
  if (library->context == nullptr) library->context = library->ctx_new(library->sslv23_method());
  // OpenSSL 3 takes a peer that closes without a close notice for an error; the servers met
  // in practice do it after every page and stream, so it is an ordinary end here.
  if (library->context != nullptr) {
    library->ctx_set_options(library->context, kOptionIgnoreUnexpectedEof);
  }
  return library;
}

std::shared_ptr<Library> TheLibrary() {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  if (!loader.loaded) loader.loaded = Load(loader.crypto_name, loader.ssl_name);
  return loader.loaded;
}

// OpenSSL writes to the socket itself, without MSG_NOSIGNAL: every call that may write holds
// SIGPIPE back (SigpipeGuard).
class OpenSslSession final : public TlsSession {
 public:
  OpenSslSession(std::shared_ptr<Library> library, void* ssl)
      : library_(std::move(library)), ssl_(ssl) {}
  ~OpenSslSession() override {
    SigpipeGuard guard;
    library_->shutdown(ssl_);
    library_->free(ssl_);
  }

  TlsIo Handshake() override {
    SigpipeGuard guard;
    return Outcome(library_->connect(ssl_));
  }
  TlsIo Read(std::span<char> buffer) override {
    SigpipeGuard guard;  // a read may answer the peer (alerts, key updates)
    return Outcome(library_->read(ssl_, buffer.data(), static_cast<int>(buffer.size())));
  }
  TlsIo Write(std::string_view bytes) override {
    SigpipeGuard guard;
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 30));
    return Outcome(library_->write(ssl_, bytes.data(), size));
  }
  int Pending() override { return library_->pending(ssl_); }

 private:
  TlsIo Outcome(int result) {
    if (result > 0) return {result, kTlsNone};
    return {result, library_->get_error(ssl_, result)};
  }

  std::shared_ptr<Library> library_;
  void* ssl_;
};

}  // namespace

std::unique_ptr<TlsSession> NewTlsSession(int socket, const std::string& host) {
  std::shared_ptr<Library> library = TheLibrary();
  if (library->context == nullptr) return nullptr;
  void* ssl = library->ssl_new(library->context);
  if (ssl == nullptr) return nullptr;
  auto session = std::make_unique<OpenSslSession>(library, ssl);
  if (library->set_fd(ssl, socket) <= 0) return nullptr;
  library->ctrl(ssl, kCtrlSetTlsextHostname, kNameTypeHostName, const_cast<char*>(host.c_str()));
  return session;
}

void SetTlsLibraryNames(std::string crypto, std::string ssl) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  loader.crypto_name = std::move(crypto);
  loader.ssl_name = std::move(ssl);
  loader.loaded.reset();
}

}  // namespace platform::net
