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

// What became of a download, for a script that says why it failed.
struct DownloadFacts {
  bool reached_server = false;   // a connection to the (last) server was made
  int status = 0;                // the status code of the last answer; 0 when none came
  bool stopped_by_user = false;  // Escape, and the user confirmed
  bool not_written = false;      // the destination could not be opened or written
};

// Runs the download; true when it succeeded. A failure never leaves an earlier file changed
// by an answer that was not the file's content, and a download cut short keeps what arrived
// so that the next one resumes it.
bool Download(const DownloadOrder& order);
bool Download(const DownloadOrder& order, DownloadFacts& facts);

}  // namespace commands::net
