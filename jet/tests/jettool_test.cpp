/*
 * Runs the jettool program named by the JETTOOL environment variable on scratch libraries, sample
 * files and damaged files, and checks its output, its exit status and the bytes of the file. The
 * tests cover creating the test library, a CSV import and export round trip, the refusal of whole
 * batches with a bad record, and the export of a sample file. They also check that damaged files
 * and a FIFO are reported rather than read as if sound.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>
#include <sys/stat.h>

using namespace jettest;

namespace {

// Discards stderr, so only stdout is compared. Tests that read messages build the command with
// 2>&1 themselves.
std::string jettool(const std::string& args, int* status = nullptr) {
    return run(quote(env("JETTOOL")) + " " + args + " 2>/dev/null", status);
}

} // namespace

TEST(JetTool, CreatesImportsExportsAndChecksTheTestLibrary) {
    suite::testing::TempDir dir;
    const std::string file = quote((dir / "lib.rmd").string());
    jettool("create-fenmark-template " + file);
    EXPECT_EQ(jettool("tables " + file), "tcslist\ntcssj\n");
    EXPECT_NE(jettool("schema " + file).find("  INDEX PrimaryKey (sid, cstm) PRIMARY KEY"),
              std::string::npos);
    // Columns in any order; absent ones are null or auto-numbered; quotes, commas and line breaks.
    dir.writeFile("tests.csv", "tsms,csmc,cssj,sx\r\n"
                               "force/time,\"Pull, \"\"A\"\"\",2024-05-06T07:08:09,12.5\r\n"
                               "pressure/time,\"two\nlines\",2024-05-07,-0.00000000001\r\n");
    jettool("import " + file + " tcslist < " + quote((dir / "tests.csv").string()));
    const std::string exported = jettool("export " + file + " tcslist");
    // The export header lists every tcslist column, whatever the import header held. Only the
    // first line, up to its CRLF, is compared.
    EXPECT_EQ(exported.substr(0, exported.find("\r\n")),
              "csmc,cspc,cssj,dw,sx,xx,ms,ymax,ymin,xh,sid,xsws,zljsd,tsms,jmj,jmjdw,sd,sddw,chartdata,wy,"
              "wydw,fz,tsdw");
    // Quotes come back doubled, 12.5 is written with eleven decimals, and sid, absent from the
    // CSV, is numbered 1, then 2 for the second row.
    EXPECT_NE(exported.find("\"Pull, \"\"A\"\"\",,2024-05-06T07:08:09,,12.50000000000,,,,,,1,,,force/time,"),
              std::string::npos)
        << exported;
    // A date without a time is exported with T00:00:00.
    EXPECT_NE(exported.find("\"two\nlines\",,2024-05-07T00:00:00,,-0.00000000001,,,,,,2,"), std::string::npos)
        << exported;
    EXPECT_EQ(jettool("check " + file), "ok\n");
    // A batch with one bad record is refused whole.
    const std::string before = fileBytes(dir / "lib.rmd");
    // The message names the record (the header is record 1).
    const auto refusal = [&](const std::string& csv, int& status) {
        dir.writeFile("refused.csv", csv);
        return run(quote(env("JETTOOL")) + " import " + file + " tcssj < " +
                       quote((dir / "refused.csv").string()) + " 2>&1",
                   &status);
    };
    int status = 0;
    // The header is record 1, so the line that does not parse is record 3.
    EXPECT_NE(refusal("sid,cstm,cssj\n1,0.5,1\n1,0.25,not a number\n", status).find("record 3"),
              std::string::npos);
    EXPECT_NE(status, 0);
    // Records 3 and 4 share the key sid 1, cstm 0.5, and the clash is reported at the later one,
    // record 4.
    const std::string duplicate = refusal("sid,cstm,cssj\n1,0.25,1\n1,0.5,1\n1,0.5,2\n1,0.75,1\n", status);
    EXPECT_NE(duplicate.find("record 4: table tcssj: the key is already in the unique index PrimaryKey"),
              std::string::npos)
        << duplicate;
    EXPECT_NE(status, 0);
    // SID and sid count as the same column.
    EXPECT_NE(refusal("sid,cstm,SID\n1,0.5,2\n", status).find("the header names column sid twice"),
              std::string::npos);
    EXPECT_NE(status, 0);
    // None of the three refused imports changed the file.
    EXPECT_EQ(fileBytes(dir / "lib.rmd"), before);
    expectReadersAgree(dir / "lib.rmd");
}

TEST(JetTool, ExportMatchesTheSampleValues) {
    const std::string out =
        jettool("export " + quote((samplesDir() / "ua_functionsV2000.mdb").string()) + " t_funcs");
    // Export ends every line with CRLF, the last one included.
    EXPECT_EQ(out, "id,descr,num,date0\r\n1234,Show must go off,-1110.554,2003-11-22T22:42:58\r\n");
    int status = 0;
    jettool("check " + quote((samplesDir() / "jk_indexTestV2000.mdb").string()), &status);
    EXPECT_EQ(status, 0);
    jettool("export /nonexistent.mdb x", &status);
    // A file that cannot be opened gives exit status 1.
    EXPECT_EQ(status, 1);
}

// Damaged libraries met in the field. One byte at 57344 (the catalog's data page type) made both test
// tables vanish while check said ok.
TEST(JetTool, CheckSeesALostCatalogPage) {
    const std::string file = quote(env("HOSTILE_FINDINGS") + "/catalog-page-type.rmd");
    int status = 0;
    const std::string out = jettool("check " + file, &status);
    EXPECT_NE(out, "ok\n");
    EXPECT_NE(out.find("MSysObjects"), std::string::npos) << out;
    EXPECT_NE(status, 0);
    const std::string flipped = jettool("check " + quote(env("HOSTILE_FINDINGS") + "/sid-flip.rmd"), &status);
    EXPECT_NE(flipped.find("differs"), std::string::npos)
        << "an index key that differs from its row: " << flipped;
}

// A FIFO would block every open for ever: it is refused at once, for reading and for writing.
TEST(JetTool, RefusesFilesThatAreNoRegularFile) {
    suite::testing::TempDir dir;
    const auto fifo = dir / "pipe.rmd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string command : {"check ", "tables ", "import "}) {
        int status = 0;
        const std::string out =
            run("timeout 10 " + quote(env("JETTOOL")) + " " + command + quote(fifo.string()) +
                    (command == "import " ? " tcssj < /dev/null" : "") + " 2>&1",
                &status);
        EXPECT_NE(out.find("not a regular file"), std::string::npos) << command << out;
        EXPECT_NE(status, 124) << command << "timed out";
    }
}
