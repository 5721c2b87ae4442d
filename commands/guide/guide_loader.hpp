// Loading a guide file into a Guide: from its index when the index was made from this very
// file, else by reading the XMLTV and writing the index beside it. A fresh download is read
// first and takes the guide's place only when it was read whole. GuideService keeps the
// process's guide and runs a load in the background on a thread that only posts.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "commands/guide/guide.hpp"
#include "platform/result.hpp"
#include "platform/xmltv/xmltv_reader.hpp"

namespace commands::guide {

struct LoadRequest {
  std::string guide;  // host path of the guide kept (its index is guide + ".idx")
  std::string fresh;  // host path of a new download to put in its place; may be empty
};

// The index file of a guide file.
std::string IndexPathOf(const std::string& guide);

// Runs on any thread; touches only the files named. A fresh download that fails is removed
// and the kept guide (when there is one) is loaded instead; the result is an error only when
// no guide could be read at all.
platform::Result<Guide> LoadGuideFiles(const LoadRequest& request,
                                       const platform::XmltvProgress& progress = {});

class GuideService {
 public:
  ~GuideService();
  const Guide* Current() const { return guide_.get(); }
  bool Loading() const { return worker_.joinable(); }
  int Percent() const { return percent_; }
  bool LastLoadFailed() const { return failed_; }

  // Loads on this thread; on failure the current guide stays and the error is answered.
  platform::Status LoadNow(const LoadRequest& request);
  // Starts a load; while one runs, the request waits and starts when it ends (the latest
  // request wins).
  void LoadInBackground(const LoadRequest& request);
  // Drops the guide; a running load is stopped first.
  void Drop();

 private:
  struct Outcome;
  void OnMessage(int64_t w, int64_t l);
  void StopWorker();

  void StartWorker(const LoadRequest& request);

  std::unique_ptr<Guide> guide_;
  std::optional<LoadRequest> waiting_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  int percent_ = 0;
  bool failed_ = false;
  int listener_ = 0;
};

// The process's guide.
GuideService& Guides();

}  // namespace commands::guide
