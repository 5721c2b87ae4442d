// In-place conversions and the Base64 file converters.
#include "commands/encoding_commands.hpp"

#include <cstdio>
#include <string>

#include "commands/encoding.hpp"
#include "interpreter/readers.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

using Converter = std::string (*)(std::string_view);

// The one operand is both source and destination: its value is converted first, then the line
// must start with a variable name to receive it. Text after the operand is ignored.
bool ConvertInPlace(State& state, std::string_view args, Converter convert) {
  const std::string_view kept = args;
  Text value;
  if (!interpreter::TakeOperand(state, args, value)) return false;
  std::string converted = convert(value.view());
  std::string_view target_text = kept;
  int slot;
  if (!interpreter::TakeTarget(state, target_text, slot)) return false;
  state.Variable(slot) = Text::Own(std::move(converted));
  return true;
}

using File = platform::Stream;

// Whether both host paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  const auto first = platform::FactsOfTarget(a);
  const auto second = platform::FactsOfTarget(b);
  return first && second && first->device == second->device && first->inode == second->inode;
}

// The input and output files of a file converter.
struct FilePair {
  File in;
  File out;
};

// Opens the input (an existing regular file) and creates the output. Creating the output
// empties it, so when both names lead to one file (the same name in another case, another
// path, a link) the pair is refused before anything is created: the input is never lost.
bool OpenPair(State& state, std::string_view args, FilePair& pair) {
  Text in_name, out_name;
  if (!interpreter::TakeOperand(state, args, in_name) ||
      !interpreter::TakeOperand(state, args, out_name)) {
    return false;
  }
  const std::string in_host = platform::MapPath(in_name.view());
  const std::string out_host = platform::MapPath(out_name.view());
  if (out_host.empty() || !platform::IsRegularFile(in_host) || SameFile(in_host, out_host)) {
    return false;
  }
  auto in = platform::OpenStream(in_host, platform::StreamMode::kRead);
  if (!in) return false;
  auto out = platform::OpenStream(out_host, platform::StreamMode::kReplace);
  if (!out) return false;
  pair.in = std::move(*in);
  pair.out = std::move(*out);
  return true;
}

bool WriteAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Writes whole 64-character lines out of `pending`, each ended by CR LF.
bool WriteFullLines(std::FILE* file, std::string& pending) {
  constexpr size_t kLine = 64;
  size_t done = 0;
  for (; pending.size() - done >= kLine; done += kLine) {
    if (!WriteAll(file, std::string_view(pending).substr(done, kLine)) || !WriteAll(file, "\r\n")) {
      return false;
    }
  }
  pending.erase(0, done);
  return true;
}

}  // namespace

bool Utf8ParaAnsi(State& state, std::string_view args) {
  return ConvertInPlace(state, args, Utf8ToAnsi);
}
bool AnsiParaUtf8(State& state, std::string_view args) {
  return ConvertInPlace(state, args, AnsiToUtf8);
}
bool CodBase64(State& state, std::string_view args) {
  return ConvertInPlace(state, args, Base64Encode);
}
bool DecodBase64(State& state, std::string_view args) {
  return ConvertInPlace(state, args, Base64Decode);
}
bool AdQuoted(State& state, std::string_view args) {
  return ConvertInPlace(state, args, QuotedEncode);
}
bool RemoveQuoted(State& state, std::string_view args) {
  return ConvertInPlace(state, args, QuotedDecode);
}
bool Http(State& state, std::string_view args) {
  return ConvertInPlace(state, args, PercentEncode);
}

// An input that cannot be read or an output that cannot be written fails the command, so a
// script never goes on with a half-written file believing it complete.
bool CodArqBase64(State& state, std::string_view args) {
  FilePair files;
  if (!OpenPair(state, args, files)) return false;
  std::FILE* in = files.in.get();
  std::FILE* out = files.out.get();
  Base64Encoder encoder;
  std::string pending;
  char block[1024];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
    encoder.Add(std::string_view(block, got), pending);
    if (!WriteFullLines(out, pending)) return false;
  }
  if (std::ferror(in)) return false;
  encoder.Finish(pending);
  if (!WriteFullLines(out, pending)) return false;
  if (!pending.empty() && (!WriteAll(out, pending) || !WriteAll(out, "\r\n"))) {
    return false;
  }
  return platform::CloseStream(std::move(files.out)).ok();
}

bool DecodArqBase64(State& state, std::string_view args) {
  FilePair files;
  if (!OpenPair(state, args, files)) return false;
  std::FILE* in = files.in.get();
  std::FILE* out = files.out.get();
  Base64Decoder decoder;
  std::string buffer;
  buffer.reserve(1024 + 3);
  for (int c; (c = std::getc(in)) != EOF;) {
    if (!decoder.Add(static_cast<char>(c), buffer)) break;
    if (buffer.size() >= 1024) {
      if (!WriteAll(out, buffer)) return false;
      buffer.clear();
    }
  }
  if (std::ferror(in)) return false;
  decoder.Finish(buffer);
  if (!WriteAll(out, buffer)) return false;
  return platform::CloseStream(std::move(files.out)).ok();
}


// The keywords of this family.
constexpr interpreter::CommandEntry kEncodingCommands[] = {
    {"UTF8PARAANSI", Utf8ParaAnsi},
    {"ANSIPARAUTF8", AnsiParaUtf8},
    {"CODBASE64", CodBase64},
    {"DECODBASE64", DecodBase64},
    {"ADQUOTED", AdQuoted},
    {"REMOVEQUOTED", RemoveQuoted},
    {"HTTP", Http},
    {"CODARQBASE64", CodArqBase64},
    {"DECODARQBASE64", DecodArqBase64},
};

interpreter::CommandFamily EncodingCommands() { return kEncodingCommands; }

}  // namespace commands
