// telvi with lists and media from a local HTTP server: loading a list by URL through wget,
// handing a group to tlvrip, and the internal player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::ExpectSaidInOrder;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

using testing_support::Keys;
using testing_support::kLeaveGroups;
using testing_support::kOpenList;

std::string Settings(const std::string& upauto, const std::string& player = "*") {
  return W(
      "LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o player "
      "interno)@" +
      player + "\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@" + upauto +
      "\r\nPORGRUPO=Mostrar os canais por grupo|Sim|Não@1\r\nRIPDIR=Pasta dos downloads "
      "de grupos@c:\\telvi\\downloads\r\n");
}

size_t RequestsFor(const LocalHttpServer& server, const std::string& path) {
  size_t count = 0;
  for (const std::string& line : server.Requests())
    count += line.find(" " + path + " ") != std::string::npos;
  return count;
}

// The temporary download targets (DATE-TIME.tmp) left in c:\telvi\listas.
int TemporaryFiles(const TvDrive& drive) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(drive.C("telvi/listas"))) {
    // extension() of "20240101-1200.tmp" is ".tmp", so only those files count; Remota.tv and other
    // files add 0.
    count += entry.path().extension() == ".tmp";
  }
  return count;
}

// One channel in group "Remoto". Hearing "Remoto" shows that the downloaded list was loaded, and
// the saved copy is compared with it byte for byte.
const char kRemoteList[] =
    "#EXTM3U\n#EXTINF:-1 group-title=\"Remoto\",Canal Remoto\nhttp://canais.exemplo/r.m3u8\n";

class TelviRemoteList : public testing::Test {
 protected:
  // The catalogue has a single list "Remota" that points at the server. Each test serves its own
  // answer for /lista.m3u before telvi runs.
  void SetUp() override {
    drive_.Write("telvi/lista.tlv", "Remota=" + server_.Url("/lista.m3u") + "\r\n");
  }
  // Declared before drive_, so it is built first and destroyed last.
  LocalHttpServer server_;
  TvDrive drive_;
};

// UPAUTO 1: every load downloads the list again into c:\telvi\listas\Remota.tv.
TEST_F(TelviRemoteList, DownloadsEveryTimeWithUpauto1) {
  server_.Serve("/lista.m3u", kRemoteList, "audio/x-mpegurl");
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  // The list is opened twice in one run, so with UPAUTO 1 each load fetches it again.
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Esc", "Enter", "Esc"}, {"Esc", "Esc", "s"}}));
  ExpectSaidInOrder(run.speech, {"Baixando lista", "Carregando lista", "1", "grupos.", "Remoto",
                                 "Baixando lista", "Carregando lista", "Remoto", "Até logo."});
  // There are two requests, one per load, and no cached copy is reused between the two.
  EXPECT_EQ(RequestsFor(server_, "/lista.m3u"), 2u);
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv"), kRemoteList);
  // No DATE-TIME.tmp download target may remain after the list lands in Remota.tv.
  EXPECT_EQ(TemporaryFiles(drive_), 0);
}

// UPAUTO 0: the local copy is loaded as it is; without one the list is downloaded once.
TEST_F(TelviRemoteList, UsesTheLocalCopyWithUpauto0) {
  server_.Serve("/lista.m3u", kRemoteList, "audio/x-mpegurl");
  drive_.Write("telvi/telvi.cfg", Settings("0"));
  // The local copy has group "Local" instead of the server's "Remoto", so the speech tells which
  // of the two was loaded.
  drive_.Write("telvi/listas/Remota.tv",
               "#EXTM3U\n#EXTINF:-1 group-title=\"Local\",Canal Local\nhttp://x/l\n");
  auto run = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
  ExpectSaidInOrder(run.speech, {"Carregando lista", "Local", "Até logo."});
  EXPECT_FALSE(Said(run.speech, "Baixando lista"));
  EXPECT_EQ(RequestsFor(server_, "/lista.m3u"), 0u);

  // Without the local copy, the second run has to download even with UPAUTO 0.
  fs::remove(drive_.C("telvi/listas/Remota.tv"));
  run = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
  ExpectSaidInOrder(run.speech, {"Baixando lista", "Carregando lista", "Remoto"});
  // The server's request log spans both runs, so a count of 1 means only the second run asked for
  // the list.
  EXPECT_EQ(RequestsFor(server_, "/lista.m3u"), 1u);
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv"), kRemoteList);
}

// An empty answer and a missing page are reported; nothing is left behind.
TEST_F(TelviRemoteList, ReportsAnEmptyOrMissingList) {
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  // An empty body is a separate failure from a missing page; both must be spoken.
  server_.Serve("/lista.m3u", "", "audio/x-mpegurl");
  auto run = drive_.RunTelvi(Keys({kOpenList, {"Esc"}, {"Esc", "s"}}));
  ExpectSaidInOrder(run.speech,
                    {"Baixando lista", "Erro: a lista veio vazia.", "Menu listas de canais."});
  // Serving the same path again makes the second run get a 404 response.
  server_.Serve("/lista.m3u", "", "text/plain", 404);
  run = drive_.RunTelvi(Keys({kOpenList, {"Esc"}, {"Esc", "s"}}));
  EXPECT_TRUE(Said(run.speech, "Erro: a lista não foi encontrada no servidor (erro 404)."));
  // Neither failure leaves a local copy or a temporary file behind.
  EXPECT_FALSE(drive_.Exists("telvi/listas/Remota.tv"));
  EXPECT_EQ(TemporaryFiles(drive_), 0);
}

// "d" on a group writes its download list and hands it to tlvrip, which saves every channel
// into RIPDIR\GROUP byte for byte.
TEST(TelviGroupDownload, HandsTheGroupToTlvrip) {
  LocalHttpServer server;
  TvDrive drive;
  // The "s" suffix keeps the embedded NUL, which a plain C string would cut off. A copy that
  // changed CR LF or stopped at NUL would then differ from the original.
  const std::string one(40000, '\x1A'), two = "\r\n\0 dois"s;
  server.Serve("/1.mp4", one, "video/mp4");
  server.Serve("/2.mp4", two, "video/mp4");
  // An "Outros" channel sits between the two Filmes channels, so the download list must take only
  // that group's channels, in list order.
  drive.Write("lista.m3u", "#EXTM3U\n#EXTINF:-1 group-title=\"Filmes\",Filme Um\n" +
                               server.Url("/1.mp4") +
                               "\n#EXTINF:-1 group-title=\"Outros\",Outro\nhttp://x/o\n"
                               "#EXTINF:-1 group-title=\"Filmes\",Filme Dois\n" +
                               server.Url("/2.mp4") + "\n");
  drive.Write("telvi/lista.tlv", "Filmes=c:\\lista.m3u\r\n");
  drive.Write("telvi/telvi.cfg", Settings("1"));
  const auto run = drive.RunTelvi(Keys({kOpenList, {"d"}, kLeaveGroups}));
  // tlvrip keeps speaking after RunTelvi returns, so the test polls the speech log for up to 60 s.
  ASSERT_TRUE(drive.WaitForSpeech("Pronto!", std::chrono::seconds(60)));
  ExpectSaidInOrder(drive.Speech(), {"Iniciando download de Filmes", "Baixando FILME UM.mp4",
                                     "Baixando FILME DOIS.mp4", "Pronto!"});
  // Each channel takes two CRLF lines: the upper-cased name with .mp4 appended, then its URL.
  EXPECT_EQ(drive.Read("telvi/downloads/Filmes.txt"), "FILME UM.mp4\r\n" + server.Url("/1.mp4") +
                                                          "\r\nFILME DOIS.mp4\r\n" +
                                                          server.Url("/2.mp4") + "\r\n");
  EXPECT_EQ(drive.Read("telvi/downloads/Filmes/FILME UM.mp4"), one);
  EXPECT_EQ(drive.Read("telvi/downloads/Filmes/FILME DOIS.mp4"), two);
}

// A WAV file of `seconds` of a quiet tone, 8 kHz mono, for the internal player.
std::string Tone(int seconds) {
  // Tone(30) gives 240000 samples, each 2 bytes, so the data is 480000 bytes.
  const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(seconds);
  std::string wav = "RIFF";
  auto put32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&wav](uint16_t v) {
    wav.push_back(static_cast<char>(v));
    wav.push_back(static_cast<char>(v >> 8));
  };
  // The RIFF size counts everything after this field: the 36 header bytes plus the data. For 30 s
  // that is 480036.
  put32(36 + samples * 2);
  wav += "WAVEfmt ";
  // The fmt chunk is 16 bytes: PCM (1), 1 channel, the rate, 16000 bytes per second, 2-byte
  // blocks, and 16 bits per sample.
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  wav += "data";
  put32(samples * 2);
  // The tone is a square wave, 20 samples at +800 and 20 at -800. That is a period of 40 samples,
  // or 200 Hz at 8 kHz; the cast keeps -800's two's-complement bytes.
  for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i % 40 < 20) ? 800 : -800));
  return wav;
}

// The internal player opens the channel's address, answers its keys and closes on Esc; an
// address it cannot open is reported and the channel menu comes back.
TEST(TelviInternalPlayer, PlaysTheChannelUntilEsc) {
  LocalHttpServer server;
  TvDrive drive;
  // At 30 s, playback outlasts the whole key sequence, so Esc rather than the end of the file
  // closes the player.
  server.Serve("/tom.wav", Tone(30), "audio/wav");
  drive.Write("lista.m3u", "#EXTM3U\n#EXTINF:-1 group-title=\"Sons\",Tom\n" +
                               server.Url("/tom.wav") + "\n#EXTINF:-1 group-title=\"Sons\",Nada\n" +
                               server.Url("/nada.wav") + "\n");
  drive.Write("telvi/lista.tlv", "Sons=c:\\lista.m3u\r\n");
  drive.Write("telvi/telvi.cfg", Settings("1", "*"));
  // Down then Up should be heard as "Volume 98%" then "Volume 100%". The second group opens
  // "Nada", whose address the server does not serve.
  const auto run =
      drive.RunTelvi(Keys({kOpenList,
                           {"Enter", "Enter", "wait for: T Reproduzindo Tom", "F1", "Space",
                            "Space", "Right", "Left", "Down", "Up", "Home", "End", "s", "Esc"},
                           {"Down", "Enter", "Esc"},
                           kLeaveGroups}),
                     {"ORAVEN_AUDIO=null"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  // Stderr must stay empty, not just the exit code be 0.
  EXPECT_EQ(run.stderr_text, "");
  ExpectSaidInOrder(run.speech,
                    {"Tom",
                     "Reproduzindo Tom. F1 para as teclas.",
                     "Opções do player:",
                     "Espaço: play/pause.",
                     "Seta esquerda: recuar 5 segundos.",
                     "Seta direita: avançar 5 segundos.",
                     "Home: vai para o início",
                     "end: vai para o fim",
                     "Setas acima e abaixo: aumentar e diminuir o volume.",
                     "s: copiar endereço do streaming para a área de transferência",
                     "F1: mostrar esta ajuda.",
                     "Esc: terminar a execução.",
                     "Volume 98%",
                     "Volume 100%",
                     "Copiado para o clipboard",
                     "Menu de seleção de canais",
                     "Nada",
                     "Não consegui carregar o conteúdo solicitado: " + server.Url("/nada.wav"),
                     "Menu de seleção de canais",
                     "Até logo."});
  // The check is at least one request rather than exactly one, so further requests from the player
  // do not fail the test.
  EXPECT_GE(RequestsFor(server, "/tom.wav"), 1u);
}

}  // namespace
