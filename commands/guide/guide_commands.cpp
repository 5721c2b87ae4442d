// GUIA CARREGA / ESPERA / ESTADO / IDADE / FECHA / CANAL / AGORA / PROXIMO / RESUMO / DADO /
// PROGRAMAS / NOAR / BUSCA / ENDERECO. Channels and programmes are numbered from 1 (0: none); a
// programme number stays valid until the next guide is loaded.
#include "commands/guide/guide_commands.hpp"

#include <algorithm>
#include <chrono>

#include "commands/guide/catchup.hpp"
#include "commands/guide/guide_loader.hpp"
#include "commands/guide/guide_text.hpp"
#include "console/keyboard.hpp"
#include "interpreter/readers.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/message_queue.hpp"
#include "platform/xmltv/guide_clock.hpp"

namespace commands {
namespace {

using guide::Guide;
using guide::Guides;
using interpreter::NamedList;
using interpreter::State;
using interpreter::Text;

// PROGRAMAS goes back this many seconds per day asked for.
constexpr int64_t kDaySeconds = 24 * 3600;
// The most results GUIA BUSCA returns.
constexpr size_t kSearchLimit = 300;

// The loaded guide, or null when none is; each command checks this or works with a channel that is
// kNone.
const Guide* Current() {
  return Guides().Current();
}

// Numbers are stored in the variable as decimal text.
void Put(State& state, int slot, std::string_view text) {
  state.Variable(slot) = Text(text);
}
void Put(State& state, int slot, int64_t number) {
  state.Variable(slot) = Text(interpreter::Decimal(number));
}

// Null when args do not start with a list name or no list has that name; the list is made writable
// so that the command can fill it.
NamedList* TakeList(State& state, std::string_view& args) {
  std::string_view name;
  if (!interpreter::TakeListName(args, name)) return nullptr;
  args = interpreter::Trim(args);
  return const_cast<NamedList*>(state.FindList(name));
}

// A guide channel number operand: 1..count.
bool TakeGuideChannel(State& state, std::string_view& args, long& channel) {
  int32_t number;
  if (!interpreter::TakeIntegerOperand(state, args, number)) return false;
  // A number out of 1..count, or no guide, is not an error: channel becomes kNone and the command
  // answers "none". Only a malformed operand fails. The number counts from 1, the index from 0.
  channel = Current() != nullptr && number >= 1 &&
                    static_cast<size_t>(number) <= Current()->ChannelCount()
                ? number - 1
                : guide::kNone;
  return true;
}

bool Load(State& state, std::string_view args) {
  // With a trailing &, the load starts in the background and the command returns at once; ESPERA
  // and ESTADO follow it. The second operand is optional and becomes an empty path when absent.
  const bool background = interpreter::TakeTrailingAmpersand(args);
  Text kept, fresh;
  if (!interpreter::TakeOperand(state, args, kept)) return false;
  if (!args.empty() && !interpreter::TakeOperand(state, args, fresh)) return false;
  if (!args.empty()) return false;
  const guide::LoadRequest request{platform::MapPath(kept.view()),
                                   fresh.empty() ? std::string() : platform::MapPath(fresh.view())};
  if (background) {
    Guides().LoadInBackground(request);
    return true;
  }
  const platform::Status loaded = Guides().LoadNow(request);
  // A failure with code 0 is recorded as EBADMSG, so check_status is nonzero after any failed
  // load.
  if (!loaded) state.check_status = loaded.error().code != 0 ? loaded.error().code : EBADMSG;
  return loaded.ok();
}

// Seconds since the file's content last changed; -1 when there is no such file.
bool Age(State& state, std::string_view args) {
  int slot;
  Text name;
  if (!interpreter::TakeTarget(state, args, slot) || !interpreter::TakeOperand(state, args, name) ||
      !args.empty()) {
    return false;
  }
  const auto facts = platform::FactsOfTarget(platform::MapPath(name.view()));
  // Nanoseconds are truncated to seconds: a change at 1000.5 s with now 1010 gives 10. A change
  // time in the future gives 0, and a missing or non-regular file gives -1.
  Put(state, slot,
      facts && facts->regular
          ? std::max<int64_t>(0, platform::NowUtcSeconds() - facts->modified_ns / 1000000000)
          : int64_t{-1});
  return true;
}

// Waits at most `ms` for a background load to end, the console's messages running; a key
// pressed ends the wait.
bool Wait(State& state, std::string_view args) {
  int32_t ms;
  if (!interpreter::TakeIntegerOperand(state, args, ms) || !args.empty()) return false;
  // A negative wait counts as 0.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
  // Pumped once before the loop, so a load that has already ended is taken in even with 0 ms.
  platform::Messages().PumpAll();
  while (Guides().Loading() && !console::KeyWaiting()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // Sleeps until a message arrives or the time left runs out, then handles the messages; the
    // loop then checks the load, the keyboard and the deadline again.
    platform::Messages().WaitMessage(left);
    platform::Messages().PumpAll();
  }
  return true;
}

bool Status(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot) || !args.empty()) return false;
  platform::Messages().PumpAll();  // a background load that ended is taken in now
  // A guide already loaded serves while a newer one loads.
  if (Current() != nullptr) {
    Put(state, slot, "pronto");
  } else if (Guides().Loading()) {
    Put(state, slot, "carregando " + std::to_string(Guides().Percent()));
  } else {
    // "erro" when the last load failed, else "nenhum": no guide and none loading.
    Put(state, slot, Guides().LastLoadFailed() ? "erro" : "nenhum");
  }
  return true;
}

bool FindChannel(State& state, std::string_view args) {
  int slot;
  Text id, name, title;
  if (!interpreter::TakeTarget(state, args, slot) || !interpreter::TakeOperand(state, args, id) ||
      !interpreter::TakeOperand(state, args, name) ||
      !interpreter::TakeOperand(state, args, title) || !args.empty()) {
    return false;
  }
  const long found =
      Current() != nullptr ? Current()->FindChannel(id.view(), name.view(), title.view()) : -1;
  Put(state, slot, found + 1);
  return true;
}

enum class Which { kOnNow, kNext, kSentence };

bool AskChannel(State& state, std::string_view args, Which which) {
  int slot;
  long channel;
  if (!interpreter::TakeTarget(state, args, slot) || !TakeGuideChannel(state, args, channel) ||
      !args.empty()) {
    return false;
  }
  const int64_t now = platform::NowUtcSeconds();
  // RESUMO always gives a sentence: with no guide, an empty Guide and kNone stand in for the real
  // ones.
  if (which == Which::kSentence) {
    Put(state, slot,
        Current() != nullptr ? guide::NowAndNext(*Current(), channel, now)
                             : guide::NowAndNext(Guide(), guide::kNone, now));
    return true;
  }
  long found = guide::kNone;
  // TakeGuideChannel gives kNone whenever there is no guide, so Current() is not null here.
  if (channel != guide::kNone) {
    found = which == Which::kOnNow ? Current()->OnNow(channel, now) : Current()->Next(channel, now);
  }
  // Programme numbers count from 1, so kNone becomes 0.
  Put(state, slot, found + 1);
  return true;
}

std::string FieldOf(const Guide& g, size_t index, std::string_view field) {
  const guide::Programme& p = g.At(index);
  const auto is = [&](std::string_view name) {
    // A field name matches only in full, regardless of case: a prefix match plus equal length.
    return interpreter::StartsWithFolded(field, name) && field.size() == name.size();
  };
  if (is("TITULO")) return std::string(g.Text(p.title));
  if (is("SUBTITULO")) return std::string(g.Text(p.sub_title));
  if (is("DESCRICAO")) return std::string(g.Text(p.desc));
  if (is("CATEGORIA")) return std::string(g.Text(p.category));
  if (is("EPISODIO")) return std::string(g.Text(p.episode));
  if (is("INICIO")) return guide::ClockText(p.start);
  if (is("FIM")) return guide::ClockText(p.stop);
  if (is("DIA")) return guide::WeekdayName(p.start);
  // Rounded to the nearest minute: 90 s gives 2, 89 s gives 1.
  if (is("DURACAO")) return std::to_string((p.stop - p.start + 30) / 60);
  if (is("CANAL")) return std::to_string(p.channel + 1);
  if (is("NOMECANAL")) return std::string(g.DisplayName(p.channel));
  if (is("UTCINICIO")) return std::to_string(p.start);
  if (is("UTCFIM")) return std::to_string(p.stop);
  if (is("DETALHES")) return guide::Details(g, index);
  // Field turns this into a failed command.
  return "\x01";  // no such field
}

bool Field(State& state, std::string_view args) {
  int slot;
  int32_t number;
  // Fails, rather than answering empty, when there is no guide or the number is out of 1..count;
  // the rest of args is the field name.
  if (!interpreter::TakeTarget(state, args, slot) ||
      !interpreter::TakeIntegerOperand(state, args, number) || Current() == nullptr || number < 1 ||
      static_cast<size_t>(number) > Current()->ProgrammeCount()) {
    return false;
  }
  const std::string value =
      FieldOf(*Current(), static_cast<size_t>(number - 1), interpreter::Trim(args));
  if (value == "\x01") return false;
  Put(state, slot, value);
  return true;
}

// The channel's programmes from `days` back (0: from the one on now) to the guide's end.
bool Schedule(State& state, std::string_view args) {
  NamedList* list = TakeList(state, args);
  int slot;
  long channel;
  int32_t days;
  if (list == nullptr || !interpreter::TakeTarget(state, args, slot) ||
      !TakeGuideChannel(state, args, channel) ||
      !interpreter::TakeIntegerOperand(state, args, days) || !args.empty() || days < 0) {
    return false;
  }
  // The list is emptied and the variable set to 0 before the channel is checked, so an unknown
  // channel leaves an empty list and 0.
  list->items.clear();
  Put(state, slot, 0);
  if (channel == guide::kNone) return true;
  const int64_t now = platform::NowUtcSeconds();
  // days 0 starts from the programme on now, or the next one if none is on; days 1 starts from the
  // one still on a day ago.
  const long first = Current()->FirstFrom(channel, now - int64_t{days} * kDaySeconds);
  if (first == guide::kNone) return true;
  const guide::GuideChannel& c = Current()->Channel(channel);
  // Runs to the end of the channel's run.
  for (size_t i = first; i < c.first_programme + c.programme_count; ++i) {
    list->items.push_back(guide::ScheduleItem(*Current(), i, now));
  }
  // The variable gets the number of the first item's programme, so list item k (from 0) is
  // programme first + 1 + k.
  Put(state, slot, first + 1);
  return true;
}

// For each item of the channel numbers list with a programme on now: "name: title", and the
// item's position (from 1).
bool OnAir(State& state, std::string_view args) {
  // Operands in order: the output list, the positions list, the channel numbers list and the names
  // list.
  NamedList* out = TakeList(state, args);
  NamedList* positions = TakeList(state, args);
  NamedList* channels = TakeList(state, args);
  NamedList* names = TakeList(state, args);
  if (out == nullptr || positions == nullptr || channels == nullptr || names == nullptr ||
      !args.empty()) {
    return false;
  }
  out->items.clear();
  positions->items.clear();
  if (Current() == nullptr) return true;
  const int64_t now = platform::NowUtcSeconds();
  for (size_t i = 0; i < channels->items.size(); ++i) {
    int32_t number;
    // Items that are not a channel number of this guide, or whose channel has nothing on now, are
    // skipped.
    if (!interpreter::ParseIntegerText(interpreter::Trim(channels->items[i]), number) ||
        number < 1 || static_cast<size_t>(number) > Current()->ChannelCount()) {
      continue;
    }
    const long on = Current()->OnNow(number - 1, now);
    if (on == guide::kNone) continue;
    // Names line up with channel items by position; when the names list is shorter, the guide's
    // display name is used.
    std::string item(i < names->items.size() ? names->items[i]
                                             : Current()->DisplayName(number - 1));
    item += ": ";
    item += Current()->Text(Current()->At(on).title);
    out->items.push_back(item);
    // The item's position in the channel numbers list, from 1, not the channel number.
    positions->items.push_back(interpreter::Decimal(static_cast<int64_t>(i + 1)));
  }
  return true;
}

bool Search(State& state, std::string_view args) {
  NamedList* out = TakeList(state, args);
  NamedList* numbers = TakeList(state, args);
  Text words;
  if (out == nullptr || numbers == nullptr || !interpreter::TakeOperand(state, args, words) ||
      !args.empty()) {
    return false;
  }
  out->items.clear();
  numbers->items.clear();
  if (Current() == nullptr) return true;
  // The numbers list gets programme numbers (from 1) that DADO and ENDERECO take.
  for (const size_t found :
       Current()->Search(words.view(), platform::NowUtcSeconds(), kSearchLimit)) {
    out->items.push_back(guide::SearchItem(*Current(), found));
    numbers->items.push_back(interpreter::Decimal(static_cast<int64_t>(found + 1)));
  }
  return true;
}

// The catch-up address of a programme for a playlist entry's address and attributes.
bool CatchupAddress(State& state, std::string_view args) {
  int slot;
  int32_t number;
  Text url, type, source;
  if (!interpreter::TakeTarget(state, args, slot) ||
      !interpreter::TakeIntegerOperand(state, args, number) ||
      !interpreter::TakeOperand(state, args, url) || !interpreter::TakeOperand(state, args, type) ||
      !interpreter::TakeOperand(state, args, source) || !args.empty() || Current() == nullptr ||
      number < 1 || static_cast<size_t>(number) > Current()->ProgrammeCount()) {
    // Fails when there is no guide or the programme number is out of 1..count.
    return false;
  }
  const guide::Programme& p = Current()->At(static_cast<size_t>(number - 1));
  Put(state, slot,
      guide::CatchupAddress(url.view(), type.view(), source.view(), p.start, p.stop,
                            platform::NowUtcSeconds()));
  return true;
}

}  // namespace

bool Guia(State& state, std::string_view args) {
  // Sub-keywords are tried in turn; an unknown one makes the command fail.
  args = interpreter::Trim(args);
  if (interpreter::TakeKeyword(args, "CARREGA")) return Load(state, args);
  if (interpreter::TakeKeyword(args, "ESTADO")) return Status(state, args);
  if (interpreter::TakeKeyword(args, "IDADE")) return Age(state, args);
  if (interpreter::TakeKeyword(args, "ESPERA")) return Wait(state, args);
  if (interpreter::TakeKeyword(args, "FECHA")) {
    // The guide is dropped even when arguments follow; they only make the command fail.
    Guides().Drop();
    return args.empty();
  }
  if (interpreter::TakeKeyword(args, "CANAL")) return FindChannel(state, args);
  if (interpreter::TakeKeyword(args, "AGORA")) return AskChannel(state, args, Which::kOnNow);
  if (interpreter::TakeKeyword(args, "PROXIMO")) return AskChannel(state, args, Which::kNext);
  if (interpreter::TakeKeyword(args, "RESUMO")) return AskChannel(state, args, Which::kSentence);
  if (interpreter::TakeKeyword(args, "DADO")) return Field(state, args);
  if (interpreter::TakeKeyword(args, "PROGRAMAS")) return Schedule(state, args);
  if (interpreter::TakeKeyword(args, "NOAR")) return OnAir(state, args);
  if (interpreter::TakeKeyword(args, "BUSCA")) return Search(state, args);
  if (interpreter::TakeKeyword(args, "ENDERECO")) return CatchupAddress(state, args);
  return false;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kGuideCommands[] = {
    {"GUIA", Guia},
};

// The family has a single keyword, GUIA; its sub-keyword picks the handler in Guia.
interpreter::CommandFamily GuideCommands() {
  return kGuideCommands;
}

}  // namespace commands
