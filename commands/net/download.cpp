// TRAZDAREDE's download: request, response head, redirects, body loop, progress and keys.
#include "commands/net/download.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "commands/file_commands.hpp"
#include "commands/net/connection.hpp"
#include "commands/net/http_response.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands::net {
namespace {

constexpr size_t kBlockSize = 4096;
constexpr size_t kHeadLimit = 16 * 1024 * 1024;  // an answer's status line and headers
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kSpace = 32;

namespace fs = std::filesystem;

// The destination file. An existing file is opened for reading and writing before anything is
// asked of the server, and is changed only once an answer brings the file's own content.
class Destination {
 public:
  explicit Destination(std::string name) : name_(std::move(name)) {}
  ~Destination() { Close(); }

  // False when the file exists but cannot be written (a folder, a read-only file).
  bool Prepare() {
    host_ = platform::MapPath(name_);
    if (host_.empty()) return false;
    std::error_code error;
    const fs::file_status status = fs::status(host_, error);
    if (!fs::exists(status)) return true;
    // Read-only means read-only for everyone, as the attribute does where scripts come from.
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (fs::is_directory(status) || (status.permissions() & writable) == fs::perms::none) {
      return false;
    }
    file_ = std::fopen(host_.c_str(), "r+b");
    if (file_ == nullptr) return false;
    const auto size = fs::file_size(host_, error);
    resume_offset_ = error ? 0 : static_cast<int64_t>(size);
    existed_ = true;
    return true;
  }

  bool existed() const { return existed_; }
  int64_t resume_offset() const { return resume_offset_; }
  const std::string& name() const { return name_; }

  // 200: the file is made anew, nothing is resumed.
  bool StartWhole() {
    Close();
    resume_offset_ = 0;
    return Open("wb");
  }
  // 206: the body goes after the bytes already there.
  bool StartAppend() {
    if (file_ == nullptr) {
      resume_offset_ = 0;
      return Open("wb");
    }
    return resume_offset_ == 0 || std::fseek(file_, resume_offset_, SEEK_SET) == 0;
  }
  // The text page: made anew.
  bool StartText() {
    Close();
    return Open("wb");
  }

  bool Write(const char* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, file_) == count;
  }

  // Closes the file; false when what was written could not all reach it.
  bool Close() {
    if (file_ == nullptr) return true;
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
  }

 private:
  bool Open(const char* mode) {
    file_ = std::fopen(host_.c_str(), mode);
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
    return true;
  }

  std::string name_;
  std::string host_;
  std::FILE* file_ = nullptr;
  int64_t resume_offset_ = 0;
  bool existed_ = false;
};

bool SendRequest(Connection& connection, const std::vector<std::string>& lines) {
  std::string request;
  for (const std::string& line : lines) request += line + "\r\n";
  return connection.Send(request);
}

std::unique_ptr<Connection> Open(const HttpAddress& address) {
  const std::optional<uint16_t> port = HttpPort(address);
  if (!port) return nullptr;
  return Connect(address.host, *port, address.https ? Security::kTls : Security::kPlain);
}

// The lines of an answer's head: 60 s of silence or more than 16 MiB in all give up.
Connection::LineRules HeadLines() {
  Connection::LineRules rules;
  rules.silence = kSilenceLimit;
  rules.longest = kHeadLimit;
  rules.longer_fails = true;
  return rules;
}

// Reads the head of the answer: status line, then headers up to the empty line, stopping at
// a Location header (which redirects at once). False when the connection ended or fell silent
// for 60 seconds before the head was complete, when the head grew beyond 16 MiB, or when the
// status line carried no code.
bool ReadHead(Connection& connection, ResponseHead& head) {
  Connection::LineRules rules = HeadLines();
  std::string line;
  auto next_line = [&] {
    if (!connection.ReadLine(line, rules)) return false;
    rules.longest -= line.size();
    return true;
  };
  if (!next_line()) return false;
  const std::optional<int> status = StatusCode(line);
  if (!status) return false;
  head.status = *status;
  if (head.status == 400 || head.status == 404) return true;  // their message, no headers
  for (;;) {
    if (!next_line()) return false;
    if (line.empty()) return true;
    TakeHeaderLine(head, line);
    if (head.location && !head.location->empty()) return true;
  }
}

// Fills `block` with up to `size` bytes. A block that has bytes ends early when the server
// pauses for a wait step, so keys act between blocks even on a server that drips; `ended` is
// set when the connection closed, or stayed silent for 60 seconds.
size_t ReadBlock(Connection& connection, char* block, size_t size, bool& ended) {
  size_t got = 0;
  while (got < size) {
    got += connection.TakeBuffered(block + got, size - got);
    if (got == size) break;
    const Arrival arrival = connection.Fill(got == 0 ? kSilenceLimit : kWaitStep);
    if (arrival == Arrival::kClosed || (arrival == Arrival::kQuiet && got == 0)) {
      ended = true;
      break;
    }
    if (arrival == Arrival::kQuiet) break;
  }
  return got;
}

struct Progress {
  const Destination& destination;
  const BodyCounter& counter;
  int64_t resume_offset;
  int64_t written = 0;
  bool ticks;
};

void SpeakProgress(const Progress& progress) {
  const auto pieces = ProgressReport(progress.resume_offset + progress.written,
                                     progress.counter.length(), progress.resume_offset,
                                     progress.counter.open_ended(), progress.destination.name(),
                                     LocaleDecimalSeparator());
  for (const std::string& piece : pieces) console::Speak(piece);
}

// Handles one key typed during the body; true when the user chose to stop.
bool HandleKey(Progress& progress) {
  const uint8_t key = console::ReadKeyByte();
  if (key == 0) {
    console::ReadKeyByte();  // an extended key's code: ignored like the key itself
    return false;
  }
  if (key == kEnter) SpeakProgress(progress);
  if (key == kSpace) progress.ticks = !progress.ticks;
  if (key != kEscape) return false;
  console::WriteLineAndSpeak("Deseja parar o download?");
  const uint8_t answer = console::ReadKeyEchoed();
  console::WriteChar(answer);
  console::WriteLineEnd();
  if (answer != 'S' && answer != 's') return false;
  console::WriteLineAndSpeak("O download foi interrompido.");
  return true;
}

// How the body meets the file: made anew (200) or after the bytes already there (206).
enum class BodyStart { kWhole, kAppend };

// The body loop: blocks of at most 4,096 bytes into the file, the tick and the keys between
// blocks. The file is prepared only when the first bytes arrive, so an answer that brings
// nothing leaves it as it was. True when the download is complete (or open-ended) and every
// byte reached the file.
bool ReceiveBody(Connection& connection, Destination& destination, BodyCounter& counter,
                 bool ticks, BodyStart start, DownloadFacts& facts) {
  const int64_t resume_offset = start == BodyStart::kWhole ? 0 : destination.resume_offset();
  Progress progress{destination, counter, resume_offset, 0, ticks};
  char block[kBlockSize];
  bool started = false;
  bool written_all = true;
  for (;;) {
    const size_t wanted = counter.NextBlock(kBlockSize);
    if (wanted == 0) break;
    bool ended = false;
    const size_t got = ReadBlock(connection, block, wanted, ended);
    if (got > 0 && !started) {
      started = true;
      written_all =
          start == BodyStart::kWhole ? destination.StartWhole() : destination.StartAppend();
      if (!written_all) break;
    }
    // What arrived before the end is kept, so that the next download resumes after it.
    if (got > 0 && !destination.Write(block, got)) {
      written_all = false;
      break;
    }
    counter.Took(got);
    progress.written += static_cast<int64_t>(got);
    if (ended) break;
    if (progress.ticks) console::Click();
    if (console::KeyWaiting() && HandleKey(progress)) {
      facts.stopped_by_user = true;
      break;
    }
  }
  const bool closed = destination.Close();
  facts.not_written = !written_all || !closed;
  return written_all && closed && counter.Complete();
}

// Fetches the address again as a text page: the head is skipped, every line is written with
// CR LF, and the unfinished last line too when the connection ends.
bool FetchTextPage(const std::string& address, const DownloadOrder& order,
                   Destination& destination) {
  const HttpAddress parsed = ParseHttpAddress(address);
  auto connection = Open(parsed);
  if (!connection) return false;
  if (!SendRequest(*connection, TextPageRequest(parsed, order.user_agent, order.cookie))) {
    return false;
  }
  std::string line;
  do {
    if (!connection->ReadLine(line, HeadLines())) return false;
  } while (!line.empty());
  if (!destination.StartText()) return false;
  bool fine = true;
  std::string text;
  char block[kBlockSize];
  for (;;) {
    size_t got = connection->TakeBuffered(block, sizeof block);
    if (got == 0) {
      const Arrival arrival = connection->Fill(kSilenceLimit);
      if (arrival != Arrival::kData) {
        fine = arrival == Arrival::kClosed;
        break;
      }
      continue;
    }
    for (size_t i = 0; i < got; ++i) {
      if (block[i] != '\n') {
        text.push_back(block[i]);
        continue;
      }
      if (!text.empty() && text.back() == '\r') text.pop_back();
      text += "\r\n";
    }
    // Whole lines go out; the unfinished one waits for its end.
    const size_t end = text.rfind('\n');
    if (end != std::string::npos && text.size() > kBlockSize) {
      fine = destination.Write(text.data(), end + 1) && fine;
      text.erase(0, end + 1);
    }
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();  // the unfinished line's CR
  text += "\r\n";
  fine = destination.Write(text.data(), text.size()) && fine;
  return destination.Close() && fine;
}

}  // namespace

bool Download(const DownloadOrder& order) {
  DownloadFacts facts;
  return Download(order, facts);
}

bool Download(const DownloadOrder& order, DownloadFacts& facts) {
  facts = {};
  if (order.url.empty() || order.file.empty()) return false;
  Destination destination(order.file);
  if (!destination.Prepare()) {
    facts.not_written = true;
    return false;
  }
  std::string address = order.url;
  for (int redirects = 0;; ++redirects) {
    const HttpAddress parsed = ParseHttpAddress(address);
    facts = {};
    auto connection = Open(parsed);
    if (!connection) return false;
    facts.reached_server = true;
    const std::optional<int64_t> resume =
        destination.existed() ? std::optional<int64_t>(destination.resume_offset()) : std::nullopt;
    if (!SendRequest(*connection, DownloadRequest(parsed, order.user_agent, order.cookie, resume))) {
      return false;
    }
    ResponseHead head;
    if (!ReadHead(*connection, head)) return false;
    facts.status = head.status;
    if (head.status == 206) console::WriteLineAndSpeak("Retomando download");
    switch (PlanBody(head)) {
      case BodyPlan::kRedirect:
        if (redirects >= kRedirectLimit) return false;
        address = ResolveLocation(address, *head.location);
        continue;
      case BodyPlan::kBadRequest:
        console::WriteLineAndSpeak("Erro http400:Requisi\xE7\xE3o http n\xE3o foi bem formulada.");
        return false;
      case BodyPlan::kNotFound:
        console::WriteLineAndSpeak("Erro http404: P\xE1gina n\xE3o encontrada.");
        return false;
      case BodyPlan::kRefused:
        return false;
      case BodyPlan::kTextPage:
        connection.reset();
        destination.Close();
        return FetchTextPage(address, order, destination);
      case BodyPlan::kWholeFile:
      case BodyPlan::kAppend:
      case BodyPlan::kOpenEnded: {
        const bool open_ended = PlanBody(head) == BodyPlan::kOpenEnded;
        BodyCounter counter(open_ended ? kOpenEndedLength : *head.content_length, open_ended);
        return ReceiveBody(*connection, destination, counter, order.ticks,
                           head.status == 200 ? BodyStart::kWhole : BodyStart::kAppend, facts);
      }
    }
  }
}

}  // namespace commands::net
