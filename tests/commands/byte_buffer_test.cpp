// The byte buffer: LEBYTE ranges, the binary output file, and the capacity that is never passed.
#include "commands/byte_buffer.hpp"

#include <filesystem>
#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;

class ByteBufferTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Each byte of f.bin equals its offset, so the bytes read name the range that was taken.
    WriteC("f.bin", "0123456789");
  }
};

TEST_F(ByteBufferTest, LeByteReadsFromAnOffsetToAnExclusiveEnd) {
  struct Case {
    const char* from;
    const char* to;
    bool fails;
    const char* bytes;
  } cases[] = {
      {"0", "10", false, "0123456789"},
      {"5", "5", false, "5"},  // equal values read one byte
      {"2", "4", false, "23"},
      {"8", "20", false, "89"},  // cut at the end of the file
      {"9", "9", false, "9"},
      {"6", "5", true, ""},
      {"10", "11", true, ""},  // at the end of the file
      {"-1", "3", true, ""},
      {"a", "3", true, ""},
      {"0", "\"3 \"", true, ""},
  };
  for (const auto& c : cases) {
    // The buffer is emptied before each case, so no case sees bytes left over from the one before.
    commands::ResetByteBuffer();
    ASSERT_FALSE(Fails("CRIABIN \"out.bin\"")) << c.from;
    // The name is given as "F.BIN" while the file is f.bin, so LEBYTE finds the file without
    // regard to case.
    EXPECT_EQ(Fails(std::string("LEBYTE \"F.BIN\" ") + c.from + " " + c.to), c.fails)
        << c.from << ".." << c.to;
    EXPECT_FALSE(Run({"GRAVABYTES", "FECHABIN"}).failed);
    EXPECT_EQ(ReadC("out.bin"), c.bytes) << c.from << ".." << c.to;
    // The output file is removed because CRIABIN refuses to overwrite it in the next case.
    std::filesystem::remove(C("out.bin"));
  }
  EXPECT_TRUE(Fails("LEBYTE \"falta.bin\" 0 1"));
  EXPECT_TRUE(Fails("LEBYTE \"f.bin\" 0"));
}

TEST_F(ByteBufferTest, GluesPiecesIntoANewFile) {
  // GRAVABYTES empties the buffer after writing, so the second one appends only "!". "lixo" after
  // the value is ignored, and LIMPABYTES drops "perdido" before the third write.
  EXPECT_FALSE(Run({"CRIABIN \"novo.bin\"", "LEBYTE \"f.bin\" 0 3", "ESCREVEBYTE \"-\" lixo",
                    "LEBYTE \"f.bin\" 7 10", "GRAVABYTES", "ESCREVEBYTE \"!\"", "GRAVABYTES",
                    "ESCREVEBYTE \"perdido\"", "LIMPABYTES", "GRAVABYTES", "FECHABIN"})
                   .failed);
  EXPECT_EQ(ReadC("novo.bin"), "012-789!");
  EXPECT_EQ(commands::ByteBufferFill(), 0u);
}

TEST_F(ByteBufferTest, OutputFileRules) {
  EXPECT_TRUE(Fails("GRAVABYTES"));
  EXPECT_TRUE(Fails("FECHABIN"));
  EXPECT_TRUE(Fails("CRIABIN \"f.bin\""));  // never overwrites
  EXPECT_EQ(ReadC("f.bin"), "0123456789");
  EXPECT_TRUE(Fails("CRIABIN \"/nao/existe/x.bin\""));
  EXPECT_FALSE(Fails("CRIABIN \"a.bin\""));
  EXPECT_TRUE(Fails("CRIABIN \"b.bin\""));  // one output file at a time
  EXPECT_FALSE(std::filesystem::exists(C("b.bin")));
  EXPECT_TRUE(Fails("ESCREVEBYTE"));
}

TEST_F(ByteBufferTest, NeverGrowsPastItsCapacity) {
  const auto cap = static_cast<uintmax_t>(commands::kByteBufferCapacity);
  WriteC("cheio.bin", "");
  std::filesystem::resize_file(C("cheio.bin"), cap);  // sparse: costs no disk
  WriteC("maior.bin", "");
  std::filesystem::resize_file(C("maior.bin"), cap + 1);
  // A file one byte larger than the capacity fails even for a one-byte range.
  EXPECT_TRUE(Fails("LEBYTE \"maior.bin\" 0 1"));
  // After "abc" the read is cut, so the buffer fills exactly to capacity and the line still
  // succeeds.
  EXPECT_FALSE(Run({"ESCREVEBYTE \"abc\"", "LEBYTE \"cheio.bin\" 0 134217728"}).failed);
  EXPECT_EQ(commands::ByteBufferFill(), commands::kByteBufferCapacity);
  // A full buffer refuses more bytes from either command, and its fill stays at capacity.
  EXPECT_TRUE(Fails("ESCREVEBYTE \"x\""));
  EXPECT_TRUE(Fails("LEBYTE \"f.bin\" 0 1"));
  EXPECT_EQ(commands::ByteBufferFill(), commands::kByteBufferCapacity);
  EXPECT_FALSE(Fails("LIMPABYTES"));
  EXPECT_EQ(commands::ByteBufferFill(), 0u);
}

}  // namespace
