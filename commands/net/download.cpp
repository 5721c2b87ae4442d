// TRAZDAREDE's download: request, response head, redirects, body loop, progress and keys.
//
// What arrives goes to NAME.part beside the destination, and the destination is replaced by
// it only when the body is whole (its announced length reached, or the last chunk seen), so a
// cut body, a stop or a lying server never leaves less than there was. A later download
// resumes NAME.part, and only from an answer that starts where it was asked to.
#include "commands/net/download.hpp"

#include <cstdio>
#include <memory>
#include <vector>

#include "commands/file_commands.hpp"
#include "commands/net/chunked_body.hpp"
#include "commands/net/connection.hpp"
#include "commands/net/http_response.hpp"
#include "console/console.hpp"
#include "console/key_echo.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "interpreter/text.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands::net {
namespace {

// The body is received and written in pieces of up to 256 KiB, and handed over in blocks of
// at most 4,096 bytes: a tick sounds per block, and keys act between blocks.
constexpr size_t kBodyBlock = 256 * 1024;
constexpr size_t kBlockSize = 4096;
// Without the tick, keys are looked at every 10 ms of a fast download rather than after
// every block (a look at the keys polls the window).
constexpr std::chrono::milliseconds kKeyLook{10};
constexpr size_t kHeadLimit = 16 * 1024 * 1024;  // an answer's status line and headers
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kSpace = 32;

using Clock = std::chrono::steady_clock;

// Where a download resumes from.
enum class Resume { kNothing, kPart, kDestination };

// The destination and its partial file. Nothing is written before an answer brings the
// file's own content; the destination itself is only ever replaced whole, by a rename.
class Destination {
 public:
  explicit Destination(std::string name) : name_(std::move(name)) {}
  ~Destination() { CloseFile(); }

  // False when the destination or its partial file exists but cannot be written (a folder,
  // a read-only file, a device).
  bool Prepare() {
    host_ = platform::MapPath(name_);
    if (host_.empty()) return false;
    part_ = host_ + ".part";
    int64_t size = 0;
    if (!Usable(part_, size)) return false;
    if (size >= 0) {
      resume_ = Resume::kPart;
      resume_offset_ = size;
    }
    if (!Usable(host_, size)) return false;
    if (size >= 0 && resume_ == Resume::kNothing) {
      // A file under the full name may be the partial download of an earlier version, or
      // whole: asking for what follows it tells (a 206, or a 416 for a whole one).
      resume_ = Resume::kDestination;
      resume_offset_ = size;
    }
    return true;
  }

  Resume resume() const { return resume_; }
  int64_t resume_offset() const { return resume_offset_; }
  const std::string& name() const { return name_; }

  // 200: the partial file is made anew.
  bool StartWhole() {
    resume_offset_ = 0;
    return Open(platform::StreamMode::kReplace);
  }
  // 206: the body goes after the bytes already there (a copy of the destination's, when the
  // resume is from it).
  bool StartAppend() {
    if (resume_ == Resume::kDestination) {
      if (!platform::CopyFile(host_, part_)) return false;
    }
    if (resume_ == Resume::kNothing) return Open(platform::StreamMode::kReplace);
    if (!Open(platform::StreamMode::kReadWrite)) return false;
    return std::fseek(file_.get(), resume_offset_, SEEK_SET) == 0;
  }
  // The text page: made anew.
  bool StartText() { return Open(platform::StreamMode::kReplace); }

  bool Write(const char* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, file_.get()) == count;
  }

  bool started() const { return file_ != nullptr; }

  // Closes the partial file; when the download is whole it replaces the destination. False
  // when the written bytes could not all reach the disk or the replacement failed. A partial
  // file that is not whole stays for the next download to resume.
  bool Finish(bool whole) {
    const bool closed = CloseFile();
    return whole && closed && Promote();
  }

  // The partial file becomes the destination.
  bool Promote() {
    return platform::Rename(part_, host_).ok();
  }

 private:
  // False for an existing path that cannot be written; `size` is its size, -1 when missing.
  static bool Usable(const std::string& path, int64_t& size) {
    size = -1;
    const auto facts = platform::FactsOfTarget(path);
    if (!facts) return true;
    // Read-only means read-only for everyone, as the attribute does where scripts come from.
    constexpr uint32_t kWritable = 0222;
    if (!facts->regular || (facts->permissions & kWritable) == 0) return false;
    size = static_cast<int64_t>(facts->size);
    return true;
  }

  bool Open(platform::StreamMode mode) {
    CloseFile();
    auto opened = platform::OpenStream(part_, mode);
    if (!opened) return false;
    file_ = std::move(*opened);
    // Unbuffered: the body already comes in large pieces, and what arrived is in the file at
    // once, for a signal or a crash to leave behind whole.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    return true;
  }

  bool CloseFile() {
    if (file_ == nullptr) return true;
    const bool flushed = std::fflush(file_.get()) == 0;
    return platform::CloseStream(std::move(file_)).ok() && flushed;
  }

  std::string name_;
  std::string host_;
  std::string part_;
  platform::Stream file_;
  Resume resume_ = Resume::kNothing;
  int64_t resume_offset_ = 0;
};

bool SendRequest(Connection& connection, const std::vector<std::string>& lines) {
  std::string request;
  for (const std::string& line : lines) request += line + "\r\n";
  return connection.Send(request);
}

std::unique_ptr<Connection> Open(const HttpAddress& address, const StopCheck& stop) {
  const std::optional<uint16_t> port = HttpPort(address);
  if (!port) return nullptr;
  return Connect(address.host, *port, address.https ? Security::kTls : Security::kPlain, stop);
}

// The lines of an answer's head: the whole head within the head limit, at most 16 MiB.
Connection::LineRules HeadLines(const StopCheck& stop) {
  Connection::LineRules rules;
  rules.deadline = Clock::now() + Limits().head;
  rules.longest = kHeadLimit;
  rules.longer_fails = true;
  rules.stop = stop;
  return rules;
}

// Reads the head of the answer: status line, then headers up to the empty line, stopping at
// a Location header (which redirects at once). False when the connection ended, the head
// took longer than the head limit or grew beyond 16 MiB, the user stopped, or the status line
// carried no code.
bool ReadHead(Connection& connection, ResponseHead& head, const StopCheck& stop) {
  Connection::LineRules rules = HeadLines(stop);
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

// The body as it arrives: up to a known length, chunked, or until the connection closes.
class BodyReader {
 public:
  BodyReader(Connection& connection, bool chunked, std::optional<int64_t> length)
      : connection_(connection), chunked_(chunked), remaining_(length) {}

  // What one call found besides the bytes it gives.
  enum class Found { kBytes, kQuiet, kEnd };

  // Fills `out` with up to `size` body bytes: what one arrival brings, waiting one wait step
  // at most, so that keys and the silence limit are looked at in between. kEnd when the
  // connection ended (or a chunked body broke) before any byte, kQuiet when nothing came.
  Found Read(char* out, size_t size, size_t& got) {
    got = 0;
    if (Whole()) return Found::kBytes;
    if (chunked_) return ReadChunked(out, size, got);
    if (remaining_) size = static_cast<size_t>(std::min<int64_t>(*remaining_, size));
    const Arrival arrival = connection_.Receive({out, size}, kWaitStep, got);
    if (remaining_) *remaining_ -= static_cast<int64_t>(got);
    return Sorted(arrival, got);
  }

  // The body is all here: its length reached, or the last chunk read.
  bool Whole() const {
    if (chunked_) return decoder_.finished() && decoded_.size() == decoded_at_;
    return remaining_ && *remaining_ == 0;
  }
  bool closed() const { return closed_; }

 private:
  Found Sorted(Arrival arrival, size_t got) {
    if (arrival == Arrival::kClosed) {
      closed_ = true;
      return got > 0 ? Found::kBytes : Found::kEnd;
    }
    return got > 0 ? Found::kBytes : Found::kQuiet;
  }

  // Decoded bytes left from the last arrival, else the next arrival decoded; an arrival that
  // brought only chunk framing is followed by the next one.
  Found ReadChunked(char* out, size_t size, size_t& got) {
    while (decoded_.size() == decoded_at_) {
      if (decoder_.finished()) return Found::kBytes;
      if (decoder_.failed() || closed_) return Found::kEnd;
      if (raw_.empty()) raw_.resize(kBodyBlock);
      size_t n = 0;
      const Arrival arrival = connection_.Receive(raw_, kWaitStep, n);
      decoded_.clear();
      decoded_at_ = 0;
      decoder_.Feed(std::string_view(raw_.data(), n), decoded_);  // what follows is not the body
      if (arrival == Arrival::kClosed) closed_ = true;
      if (arrival == Arrival::kQuiet) return Found::kQuiet;
    }
    got = std::min(size, decoded_.size() - decoded_at_);
    std::copy_n(decoded_.data() + decoded_at_, got, out);
    decoded_at_ += got;
    return Found::kBytes;
  }

  Connection& connection_;
  bool chunked_;
  std::optional<int64_t> remaining_;
  ChunkedDecoder decoder_;
  std::vector<char> raw_;
  std::string decoded_;
  size_t decoded_at_ = 0;
  bool closed_ = false;
};

struct Progress {
  const Destination& destination;
  int64_t length;           // announced
  bool length_known;        // false: the report tells the bytes written only
  int64_t resume_offset;
  int64_t written = 0;
  bool ticks;
};

void SpeakProgress(const Progress& progress) {
  const auto pieces = ProgressReport(progress.resume_offset + progress.written, progress.length,
                                     progress.resume_offset, !progress.length_known,
                                     progress.destination.name(), LocaleDecimalSeparator());
  for (const std::string& piece : pieces) console::Speak(piece);
}

// Handles one key typed during the download; true when the user chose to stop.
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

// How the body meets the partial file: made anew (200) or after the bytes already there (206).
enum class BodyStart { kWhole, kAppend };

bool StartFile(Destination& destination, BodyStart start) {
  return start == BodyStart::kWhole ? destination.StartWhole() : destination.StartAppend();
}

// How a body ends: whole when its length or last chunk came, or a stream that ends when its
// server or its listener ends it.
enum class BodyEnd { kFramed, kStream };

// The body loop. The body is handed over in blocks of 4,096 bytes, a block ending early only
// where the body ends or the server pauses; after each block the tick sounds and the keys are
// looked at. Each arrival is written in one piece, up to the block where the user stopped.
// The file is prepared only when the first bytes arrive, so an answer that brings nothing
// leaves everything as it was. True when the download is whole and every byte reached the
// destination.
bool ReceiveBody(BodyReader& body, Destination& destination, Progress& progress,
                 BodyStart start, BodyEnd end, const StopCheck& stop, DownloadFacts& facts) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBodyBlock);
  bool written_all = true;
  bool stopped = false;
  bool dropped = false;  // bytes received after the block where the user stopped
  size_t in_block = 0;   // bytes of the block being handed over
  size_t handed = 0;     // of the arrival in `buffer`, over to the file or about to be
  size_t written = 0;    // of the arrival, in the file
  auto write_handed = [&] {
    if (handed > written && !destination.Write(buffer.get() + written, handed - written)) {
      written_all = false;
    }
    written = handed;
    return written_all;
  };
  auto last_look = Clock::time_point{};
  // The end of a block: the tick, then a look at the keys (without the tick, at most every
  // 10 ms). False when the user stopped or the bytes so far could not be written.
  auto end_block = [&] {
    in_block = 0;
    if (progress.ticks) console::Click();
    const auto now = progress.ticks ? Clock::time_point{} : Clock::now();
    if (!progress.ticks && now - last_look < kKeyLook) return true;
    last_look = now;
    if (!console::KeyWaiting()) return true;
    // The bytes so far reach the file before a key can ask how many were written.
    if (!write_handed()) return false;
    stopped = stop();
    return !stopped;
  };
  auto last_byte = Clock::now();
  while (!body.Whole()) {
    size_t got = 0;
    const BodyReader::Found found = body.Read(buffer.get(), kBodyBlock, got);
    if (got > 0 && !destination.started()) {
      written_all = StartFile(destination, start);
      if (!written_all) break;
    }
    // What arrived before the end is kept, so that the next download resumes after it.
    handed = written = 0;
    bool going = true;
    while (handed < got && going) {
      const size_t n = std::min(kBlockSize - in_block, got - handed);
      handed += n;
      in_block += n;
      progress.written += static_cast<int64_t>(n);
      if (in_block == kBlockSize) going = end_block();
    }
    dropped = handed < got;
    // A block cut by a pause or by the end of the body ends there.
    const bool cut = got == 0 || found == BodyReader::Found::kEnd || body.Whole();
    if (going && in_block > 0 && cut) going = end_block();
    if (!write_handed() || !going) break;
    if (found == BodyReader::Found::kEnd) break;
    if (got > 0) {
      last_byte = Clock::now();
    } else if (Clock::now() - last_byte >= Limits().silence) {
      break;
    } else if (stop()) {
      stopped = true;
      break;
    }
  }
  const bool whole =
      (body.Whole() && !dropped) || (end == BodyEnd::kStream && (body.closed() || stopped));
  // A whole body of no bytes still makes its file.
  if (whole && written_all && !destination.started()) written_all = StartFile(destination, start);
  const bool finished = destination.Finish(whole && written_all);
  facts.not_written = !written_all || (whole && !finished);
  return finished && whole && written_all;
}

// Fetches the address again as a text page: the head is skipped, every line is written with
// CR LF, and the unfinished last line too when the connection ends. A chunked page must end
// with its last chunk, a page with a length must reach it.
bool FetchTextPage(const std::string& address, const DownloadOrder& order,
                   Destination& destination, const StopCheck& stop) {
  const HttpAddress parsed = ParseHttpAddress(address);
  auto connection = Open(parsed, stop);
  if (!connection) return false;
  if (!SendRequest(*connection, TextPageRequest(parsed, order.user_agent, order.cookie))) {
    return false;
  }
  ResponseHead head;
  std::string line;
  Connection::LineRules rules = HeadLines(stop);
  do {
    if (!connection->ReadLine(line, rules)) return false;
    rules.longest -= line.size();
    TakeHeaderLine(head, line);
  } while (!line.empty());
  if (!destination.StartText()) return false;
  BodyReader body(*connection, head.chunked,
                  head.chunked || head.bad_length ? std::nullopt : head.content_length);
  bool fine = true;
  std::string text;  // the lines converted, the unfinished last one at its end
  const auto block = std::make_unique_for_overwrite<char[]>(kBodyBlock);
  auto last_byte = Clock::now();
  while (!body.Whole()) {
    size_t got = 0;
    const BodyReader::Found found = body.Read(block.get(), kBodyBlock, got);
    if (got == 0) {
      if (found == BodyReader::Found::kEnd) break;
      if (Clock::now() - last_byte >= Limits().silence || stop()) {
        fine = false;
        break;
      }
      continue;
    }
    last_byte = Clock::now();
    for (std::string_view rest(block.get(), got); !rest.empty();) {
      const size_t end = rest.find('\n');
      text.append(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      text += "\r\n";
      rest.remove_prefix(end + 1);
    }
    // Whole lines go out; the unfinished one waits for its end.
    const size_t end = text.rfind('\n');
    if (end != std::string::npos) {
      fine = destination.Write(text.data(), end + 1) && fine;
      text.erase(0, end + 1);
    }
  }
  // Without chunks or a length, the end of the connection is the end of the page.
  const bool framed = head.chunked || (head.content_length && !head.bad_length);
  fine = fine && (framed ? body.Whole() : body.closed());
  if (!text.empty() && text.back() == '\r') text.pop_back();  // the unfinished line's CR
  text += "\r\n";
  fine = destination.Write(text.data(), text.size()) && fine;
  return destination.Finish(fine) && fine;
}

bool IsHttpAddress(std::string_view address) {
  const std::string upper = interpreter::UpperText(address.substr(0, 8));
  return upper.starts_with("HTTP://") || upper.starts_with("HTTPS://");
}

// A 206 is our file's continuation only when it starts where we asked.
bool ResumesWhereAsked(const ResponseHead& head, int64_t asked) {
  return head.range_start && *head.range_start == asked;
}

// A 416 over a file that already has the whole length: nothing is missing.
bool AlreadyWhole(const ResponseHead& head, int64_t size) {
  return head.status == 416 && head.range_total && *head.range_total == size && size > 0;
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
  // Enter, the space bar and Esc act during every wait, the connection's and the head's too.
  Progress progress{destination, 0, false, destination.resume_offset(), 0, order.ticks};
  const StopCheck stop = [&progress, &facts] {
    if (!console::KeyWaiting() || !HandleKey(progress)) return false;
    facts.stopped_by_user = true;
    return true;
  };
  std::string address = order.url;
  for (int redirects = 0;; ++redirects) {
    const HttpAddress parsed = ParseHttpAddress(address);
    facts.reached_server = false;
    facts.status = 0;
    auto connection = Open(parsed, stop);
    if (!connection) return false;
    facts.reached_server = true;
    const int64_t asked = destination.resume_offset();
    const std::optional<int64_t> resume =
        destination.resume() != Resume::kNothing ? std::optional<int64_t>(asked) : std::nullopt;
    if (!SendRequest(*connection, DownloadRequest(parsed, order.user_agent, order.cookie, resume))) {
      return false;
    }
    ResponseHead head;
    if (!ReadHead(*connection, head, stop)) return false;
    facts.status = head.status;
    if (AlreadyWhole(head, asked)) {
      return destination.resume() == Resume::kDestination || destination.Promote();
    }
    if (head.status == 206 && !ResumesWhereAsked(head, resume.value_or(0))) return false;
    if (head.status == 206) console::WriteLineAndSpeak("Retomando download");
    switch (PlanBody(head)) {
      case BodyPlan::kRedirect:
        if (redirects >= kRedirectLimit) return false;
        address = ResolveLocation(address, *head.location);
        // Only to the web: a redirect to file:, ftp: or any other scheme is refused.
        if (!IsHttpAddress(address)) return false;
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
        return FetchTextPage(address, order, destination, stop);
      case BodyPlan::kWholeFile:
      case BodyPlan::kAppend:
      case BodyPlan::kOpenEnded: {
        const bool stream = PlanBody(head) == BodyPlan::kOpenEnded;
        const std::optional<int64_t> length =
            head.chunked || stream ? std::nullopt : head.content_length;
        progress.length_known = length.has_value();
        progress.length = length.value_or(kOpenEndedLength);
        const BodyStart start = head.status == 200 ? BodyStart::kWhole : BodyStart::kAppend;
        progress.resume_offset = start == BodyStart::kWhole ? 0 : asked;
        BodyReader body(*connection, head.chunked, length);
        return ReceiveBody(body, destination, progress, start,
                           stream ? BodyEnd::kStream : BodyEnd::kFramed, stop, facts);
      }
    }
  }
}

}  // namespace commands::net
