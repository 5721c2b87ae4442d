// Guide loading, synchronous and on a worker thread.
#include "commands/guide/guide_loader.hpp"

#include "platform/files/file_system.hpp"
#include "platform/message_queue.hpp"

namespace commands::guide {
namespace {

// Reads the whole XMLTV file into a builder and indexes it, then writes the index tagged with the
// file's size and modification time. A failed read returns its error and writes no index.
platform::Result<Guide> ReadAndIndex(const std::string& path, const std::string& index,
                                     const platform::XmltvProgress& progress) {
  GuideBuilder builder;
  if (auto read = platform::ReadXmltvFile(path, builder, progress); !read) return read.error();
  Guide guide = builder.Finish();
  // When the file's facts cannot be read, the guide is still returned but no index is saved.
  if (auto facts = platform::FactsOfTarget(path); facts) {
    // An index that cannot be written costs only the next start's time.
    (void)guide.Save(index, facts->size, facts->modified_ns);
  }
  return guide;
}

platform::Result<Guide> LoadKept(const std::string& guide_path,
                                 const platform::XmltvProgress& progress) {
  auto facts = platform::FactsOfTarget(guide_path);
  if (!facts) return facts.error();
  const std::string index = IndexPathOf(guide_path);
  // The index is asked for with the file's current size and modification time. An index left from
  // a different file is passed over, and the XMLTV is read again below.
  auto indexed = Guide::Load(index, facts->size, facts->modified_ns);
  if (indexed) return indexed;
  return ReadAndIndex(guide_path, index, progress);
}

}  // namespace

// For example, "tv.xml" gives "tv.xml.idx".
std::string IndexPathOf(const std::string& guide) {
  return guide + ".idx";
}

platform::Result<Guide> LoadGuideFiles(const LoadRequest& request,
                                       const platform::XmltvProgress& progress) {
  // The download is tried only when it is named and its facts can be read. Otherwise the kept
  // guide is loaded with progress.
  if (!request.fresh.empty() && platform::FactsOfTarget(request.fresh)) {
    GuideBuilder builder;
    auto read = platform::ReadXmltvFile(request.fresh, builder, progress);
    // The download takes the guide's place only when it was read without error and the rename
    // worked. Its facts are read after the rename, so the index matches the renamed path.
    if (read && platform::Rename(request.fresh, request.guide)) {
      Guide guide = builder.Finish();
      if (auto facts = platform::FactsOfTarget(request.guide); facts) {
        (void)guide.Save(IndexPathOf(request.guide), facts->size, facts->modified_ns);
      }
      return guide;
    }
    (void)platform::RemoveFile(request.fresh);
    // A cancelled read returns at once, without falling back to the kept guide, so a stopped
    // worker ends quickly.
    if (read.ok() == false && read.error().code == ECANCELED) return read.error();
    // The fallback runs without progress, so no percentages are posted for it.
    auto kept = LoadKept(request.guide, {});
    // When both reads fail, the download's error is returned, not the kept file's.
    if (!kept && !read) return read.error();
    return kept;
  }
  return LoadKept(request.guide, progress);
}

// ---- the service

struct GuideService::Outcome {
  platform::Result<Guide> result;
};

GuideService::~GuideService() {
  // At the program's end nothing is pumped any more: the outcome is left unread.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

// The waiting request is dropped and a running worker is stopped first. No background outcome can
// then replace the guide loaded here. A failure leaves guide_ as it was.
platform::Status GuideService::LoadNow(const LoadRequest& request) {
  waiting_.reset();
  StopWorker();
  auto loaded = LoadGuideFiles(request);
  failed_ = !loaded.ok();
  if (!loaded) return loaded.error();
  guide_ = std::make_unique<Guide>(std::move(*loaded));
  return platform::Success();
}

void GuideService::LoadInBackground(const LoadRequest& request) {
  if (worker_.joinable()) {
    waiting_ = request;
    return;
  }
  StartWorker(request);
}

// The listener is added once (0 means none yet) and stays for the service's life.
void GuideService::StartWorker(const LoadRequest& request) {
  if (listener_ == 0) {
    listener_ = platform::Messages().AddListener(
        platform::MessageId::kGuideLoad,
        [this](const platform::Message& m) { OnMessage(m.w, m.l); });
  }
  cancel_ = false;
  percent_ = 0;
  worker_ = std::thread([this, request] {
    int reported = -1;
    // Posts only when the whole percent changes, capped at 99. For example, 512 of 1024 bytes
    // gives 50. Answering false asks the reader to stop once cancel_ is set.
    const platform::XmltvProgress progress = [&](uint64_t done, uint64_t total) {
      const int percent =
          total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(99, done * 100 / total));
      if (percent != reported) {
        reported = percent;
        platform::Messages().Post({platform::MessageId::kGuideLoad, percent, 0});
      }
      return !cancel_.load();
    };
    // The outcome travels as a raw pointer in the message's l, and OnMessage takes ownership of
    // it. w = -1 marks this end message; progress messages carry w >= 0.
    auto* outcome = new Outcome{LoadGuideFiles(request, progress)};
    platform::Messages().Post(
        {platform::MessageId::kGuideLoad, -1, reinterpret_cast<int64_t>(outcome)});
  });
}

void GuideService::OnMessage(int64_t w, int64_t l) {
  if (w >= 0) {
    // Progress that arrives after the worker was stopped is ignored.
    if (worker_.joinable()) percent_ = static_cast<int>(w);
    return;
  }
  // Wrapped before the check below, so the outcome is freed on both paths.
  std::unique_ptr<Outcome> outcome(reinterpret_cast<Outcome*>(l));
  if (!worker_.joinable()) return;  // the outcome of a load that was stopped
  // The thread has already posted its last message, so this join does not wait long.
  worker_.join();
  failed_ = !outcome->result.ok();
  // A failed load keeps the previous guide.
  if (outcome->result.ok()) guide_ = std::make_unique<Guide>(std::move(outcome->result.value()));
  if (waiting_) {
    const LoadRequest next = std::move(*waiting_);
    waiting_.reset();
    // The waiting request starts only after the join, so no more than one worker runs at a time.
    StartWorker(next);
  }
}

void GuideService::StopWorker() {
  if (!worker_.joinable()) return;
  cancel_ = true;
  worker_.join();
  // Its outcome is queued by now: the listener drops it (no worker) without installing it.
  platform::Messages().PumpAll();
}

void GuideService::Drop() {
  waiting_.reset();
  StopWorker();
  guide_.reset();
  // Nothing is loaded any more, so no earlier failure is reported.
  failed_ = false;
}

GuideService& Guides() {
  // Built on first call and destroyed at program exit, which runs the destructor above.
  static GuideService service;
  return service;
}

}  // namespace commands::guide
