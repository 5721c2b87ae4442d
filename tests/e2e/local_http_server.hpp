// A small HTTP server on 127.0.0.1 for the end-to-end tests: serves given bodies by path
// (with byte ranges, so players can seek), answers 404 to anything else, and records every
// request line. Each connection is served on its own thread; all stop with the server.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves `body` at `path` ("/lista.m3u") with the given status and content type.
  void Serve(const std::string& path, std::string body,
             const std::string& content_type = "application/octet-stream", int status = 200);
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;
  // The request lines received so far ("GET /lista.m3u HTTP/1.1"), in order.
  std::vector<std::string> Requests() const;

 private:
  struct Resource {
    std::string body;
    std::string content_type;
    int status = 200;
  };
  void AcceptLoop();
  void Answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Resource> resources_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testing_support
