// The download of TRAZDAREDE: an HTTP/1.0 client that follows redirects, resumes partial
// files, reports progress by speech on request and stops on Escape.
#pragma once

#include <string>

namespace commands::net {

struct DownloadOrder {
  std::string url;
  std::string file;  // script path of the destination
  bool ticks = false;
  std::string user_agent;
  std::string cookie;
};

// Runs the download; true when it succeeded. A failure never leaves an earlier file changed
// by an answer that was not the file's content, and a download cut short keeps what arrived
// so that the next one resumes it.
bool Download(const DownloadOrder& order);

}  // namespace commands::net
