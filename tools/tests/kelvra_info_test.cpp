// kelvra-info run as a program on hand-made files: the JSON read back with
// Qt's parser, the readable block, the exit statuses and the --help that
// documents every field.
#include "mesh_fixtures.h"
#include "model_writers.h"
#include "temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the kelvra-info program through the shell on models written into a temporary folder, then
// checks its exit status, standard output and standard error. A test builds its facets with the
// fixtures, writes them with file, and passes the quoted path to run, which returns an Outcome.
// JSON output goes on to objects, which yields one Qt object per line in the order the files were
// named, while readable output is searched as text. Each run writes to the same two capture files,
// so an Outcome holds their text, which a later run does not change. A status of -1 means the
// program did not exit normally.
struct Outcome {
    int status;
    std::string out, err;
};

// GoogleTest builds a new fixture object for each test, so files written by one test are not in
// the folder another test uses.
class KelvraInfo : public ::testing::Test {
  protected:
    TempFolder dir;

    // The path comes back unquoted, ready to compare with the program's output; wrap it in quoted
    // before putting it on a command line.
    std::string file(const std::string& name, const fixtures::Facets& facets) const {
        const std::string path = dir / name;
        fixtures::write_binary_stl(path, facets);
        return path;
    }

    // The arguments reach the shell as they stand, so the caller quotes paths and may pass several
    // options in one string.
    Outcome run(const std::string& args) const {
        const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string cmd =
            std::string("'") + KELVRA_INFO + "' " + args + " >'" + out + "' 2>'" + err + "'";
        // The shell waits for the program to end, so both capture files are complete when they are
        // read below.
        const int raw = std::system(cmd.c_str());
        // std::system gives a wait status, not an exit code: an exit with 2 has to be unpacked by
        // WEXITSTATUS, which is meaningful only when WIFEXITED holds.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
    }

    // The objects of --json output, one a line; a line that is not an
    // object fails the test.
    static std::vector<QJsonObject> objects(const std::string& out) {
        std::vector<QJsonObject> found;
        std::size_t from = 0;
        // Each step takes the text from one line end to the next. For "a\nb\n" the start moves
        // from 0 to 2 to 4, which is the size; a last line without its line end leaves the start
        // short of the size, and the check after the loop reports it.
        for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(
                QByteArray::fromStdString(out.substr(from, end - from)), &error);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function
            // returns a vector.
            EXPECT_EQ(error.error, QJsonParseError::NoError) << out.substr(from, end - from);
            EXPECT_TRUE(doc.isObject());
            // A line that failed to parse still adds an empty object, so the later indexes keep
            // matching the order of the files.
            found.push_back(doc.object());
        }
        // Empty output passes here with no objects, so callers check the count before they index.
        EXPECT_EQ(from, out.size()) << "output ends without a line end";
        return found;
    }
};

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// A value that is not an array gives an empty vector, so comparing it with three expected numbers
// fails rather than crashes.
std::vector<double> numbers(const QJsonValue& v) {
    std::vector<double> out;
    for (const QJsonValue& x : v.toArray()) out.push_back(x.toDouble());
    return out;
}

TEST_F(KelvraInfo, JsonOfEachFileReadsBack) {
    fixtures::Facets open = fixtures::cube();
    // Taking one facet off the closed cube leaves its three edges with a single facet each: the 3
    // open edges expected below.
    open.pop_back();
    fixtures::Facets flipped = fixtures::cube({-5, -5, -5});
    // The turned facet runs along its three edges in the same direction as its neighbours, which
    // gives 3 inconsistent edges while the surface stays closed.
    flipped[3] = fixtures::flipped(flipped[3]);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    fixtures::Facets with_nan = fixtures::cube();
    // One corner of this extra facet is not a number; the twelve good facets must still be
    // measured as a whole cube.
    with_nan.push_back({fixtures::Vec{nan, 0, 0}, fixtures::Vec{1, 0, 0}, fixtures::Vec{0, 1, 0}});
    // The order on this command line fixes the indexes used below, from r[0] for the cube to r[5]
    // for the NaN file.
    const std::string args =
        quoted(file("cube.stl", fixtures::cube({-2, 3, 10}))) + " " +
        quoted(file("open.stl", open)) + " " + quoted(file("flipped.stl", flipped)) + " " +
        quoted(file("two.stl", fixtures::joined(fixtures::cube(), fixtures::cube({20, 0, 0}, 5)))) +
        " " + quoted(file("empty.stl", {})) + " " + quoted(file("nan.stl", with_nan));
    const Outcome o = run("--json " + args);
    // Open, inconsistent and empty meshes are findings and not failures, so the run still exits
    // with 0.
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<QJsonObject> r = objects(o.out);
    ASSERT_EQ(r.size(), 6u);

    const QJsonObject& cube = r[0];
    EXPECT_EQ(cube["file"].toString().toStdString(), dir / "cube.stl");
    EXPECT_EQ(cube["facets"].toInt(), 12);
    EXPECT_EQ(cube["vertices"].toInt(), 8);
    EXPECT_EQ(cube["volume"].toDouble(), 1000);
    EXPECT_EQ(cube["area"].toDouble(), 600);
    EXPECT_EQ(numbers(cube["min"]), (std::vector<double>{-2, 3, 10}));
    EXPECT_EQ(numbers(cube["size"]), (std::vector<double>{10, 10, 10}));
    // The cube starts at (-2, 3, 10) with side 10, so its centre is 5 further along each axis: (3,
    // 8, 15).
    EXPECT_EQ(numbers(cube["center_of_volume"]), (std::vector<double>{3, 8, 15}));
    EXPECT_TRUE(cube["closed"].toBool());
    EXPECT_TRUE(cube["consistently_oriented"].toBool());
    EXPECT_EQ(cube["shells"].toInt(), 1);
    EXPECT_EQ(cube["open_edges"].toInt(), 0);
    EXPECT_EQ(cube["verdict"].toString(), "closed and consistently oriented");
    EXPECT_EQ(cube["units"].toString(), "units as in the file; most STL files use millimetres");

    const QJsonObject& hole = r[1];
    EXPECT_EQ(hole["open_edges"].toInt(), 3);
    EXPECT_FALSE(hole["closed"].toBool());
    // isNull is true only for a key present with the value null; a missing key reads as undefined
    // and would fail. The field must therefore be written even when there is no volume.
    EXPECT_TRUE(hole["volume"].isNull());
    EXPECT_TRUE(hole["center_of_volume"].isNull());
    EXPECT_TRUE(hole["volume_estimate"].isDouble());
    EXPECT_EQ(hole["volume_missing"].toString(), "not closed");
    EXPECT_EQ(hole["verdict"].toString(), "not closed: 3 open edges (holes)");

    const QJsonObject& turned = r[2];
    EXPECT_EQ(turned["inconsistent_edges"].toInt(), 3);
    EXPECT_TRUE(turned["closed"].toBool());
    EXPECT_FALSE(turned["consistently_oriented"].toBool());
    EXPECT_TRUE(turned["volume"].isNull());
    EXPECT_EQ(turned["volume_missing"].toString(), "not consistently oriented");
    EXPECT_TRUE(cube["volume_missing"].isNull());

    EXPECT_EQ(r[3]["shells"].toInt(), 2);
    // Sides 10 and 5 give 1000 + 125.
    EXPECT_EQ(r[3]["volume"].toDouble(), 1125);

    const QJsonObject& empty = r[4];
    EXPECT_EQ(empty["facets"].toInt(), 0);
    EXPECT_TRUE(empty["min"].isNull());
    // An empty mesh has no open edges, yet it must not count as closed.
    EXPECT_FALSE(empty["closed"].toBool());
    EXPECT_EQ(empty["verdict"].toString(), "empty: no facets");

    const QJsonObject& nans = r[5];
    EXPECT_EQ(nans["nan_corners"].toInt(), 1);
    EXPECT_EQ(nans["nan_facets"].toInt(), 1);
    EXPECT_EQ(nans["volume"].toDouble(), 1000);
    EXPECT_EQ(nans["verdict"].toString(),
              "closed and consistently oriented; 1 facet with NaN corners, left out");
}

TEST_F(KelvraInfo, HelpNamesEveryJsonField) {
    const Outcome json = run("--json " + quoted(file("cube.stl", fixtures::cube())));
    const std::vector<QJsonObject> r = objects(json.out);
    ASSERT_EQ(r.size(), 1u);
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    // The keys come from a real report, so a field newly added to it fails here until --help
    // describes it. The spaces around the name keep "volume" from being satisfied by
    // "volume_missing".
    for (const QString& key : r[0].keys())
        EXPECT_NE(help.out.find("  " + key.toStdString() + " "), std::string::npos)
            << key.toStdString() << " is not in --help";
}

TEST_F(KelvraInfo, ReadableBlockSaysTheUnits) {
    fixtures::Facets fin = fixtures::cube();
    // The fin stands on the cube's edge from (0, 0, 0) to (10, 0, 0), which then has three facets,
    // while its other two edges have one each. Hence 1 non-manifold edge and 2 open edges.
    fin.push_back({fixtures::Vec{0, 0, 0}, fixtures::Vec{10, 0, 0}, fixtures::Vec{5, -5, -5}});
    const Outcome o = run(quoted(file("fin.stl", fin)));
    ASSERT_EQ(o.status, 0) << o.err;
    // rfind from position 0 can match only at the start, so this asks that the block begins with
    // the path on its own line.
    EXPECT_EQ(o.out.rfind(dir / "fin.stl" + "\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("  Non-manifold edges:  1\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  Volume:              not closed (estimate "), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("  Verdict:             not closed: 2 open edges (holes), 1 edge "
                         "shared by three or more facets\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("(units as in the file; most STL files use millimetres)"),
              std::string::npos);
}

TEST_F(KelvraInfo, AFileNotReadFailsTheRunButNotTheOthers) {
    const std::string good = file("cube.stl", fixtures::cube());
    // The missing file comes first, so the report of the good one shows that the run carried on
    // after the failure.
    const Outcome o = run("--json " + quoted(dir / "missing.stl") + " " + quoted(good));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("File not found"), std::string::npos) << o.err;
    const std::vector<QJsonObject> r = objects(o.out);
    // The unread file keeps its place in the output as an object with an error.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0]["error"].toString().contains("File not found"));
    EXPECT_EQ(r[1]["facets"].toInt(), 12);

    // An ASCII file shorter than its facets promise is not read either.
    write_text(dir / "short.stl",
               "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendfacet\n");
    EXPECT_EQ(run(quoted(dir / "short.stl")).status, 1);
}

// A count larger than the file: the report of the facets it holds, named
// truncated in the verdict and the JSON, and a failed run; a text file is no
// model at all.
TEST_F(KelvraInfo, ATruncatedFileIsReportedWithWhatItHoldsAndFailsTheRun) {
    const std::string whole = file("whole.stl", fixtures::cube());
    const std::string cut = file("cut.stl", fixtures::cube());
    std::string bytes = read_text(cut);
    const uint32_t announced = 50'000'000;
    // A binary STL has an 80-byte header and then a 32-bit facet count, so this overwrites the
    // count alone and leaves the 12 facets behind it intact.
    std::memcpy(&bytes[80], &announced, 4);
    write_text(cut, bytes);
    // Read as a binary STL, four line ends make a count of 168430090 facets, where 10000 bytes
    // have room for 198. Such a file must be refused and not reported as truncated.
    write_text(dir / "notes.stl", std::string(10000, '\n'));

    const Outcome o = run("--json " + quoted(cut) + " " + quoted(whole));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(cut + ": The file holds 12 of the 50000000 facets its header announces"),
              std::string::npos)
        << o.err;
    const std::vector<QJsonObject> r = objects(o.out);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["facets"].toInt(), 12);
    EXPECT_EQ(r[0]["truncated"].toObject()["held"].toInt(), 12);
    EXPECT_EQ(r[0]["truncated"].toObject()["announced"].toInt(), 50'000'000);
    EXPECT_EQ(r[0]["verdict"].toString().toStdString(),
              "truncated: the file holds 12 of the 50000000 facets its header announces; closed "
              "and consistently oriented");
    // The 12 facets held still close the cube, so a volume is given although the run fails.
    EXPECT_TRUE(r[0]["volume"].isDouble());
    EXPECT_TRUE(r[1]["truncated"].isNull());

    const Outcome text = run(quoted(cut));
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("  Verdict:             truncated: the file holds 12 of the 50000000"),
              std::string::npos)
        << text.out;

    const Outcome notes = run("--json " + quoted(dir / "notes.stl"));
    EXPECT_EQ(notes.status, 1);
    // at throws when there is no object, which GoogleTest reports as a failure of this test.
    EXPECT_EQ(objects(notes.out).at(0)["error"].toString().toStdString(), "Not an STL file");
}

TEST_F(KelvraInfo, BadCommandLines) {
    // The second command line names a good file, so the unknown option is the only thing to object
    // to.
    for (const std::string& args :
         {std::string(), "--frobnicate " + quoted(file("a.stl", fixtures::cube()))}) {
        const Outcome o = run(args);
        // Status 2 is for a command line that makes no sense; a file that cannot be read gives 1.
        EXPECT_EQ(o.status, 2) << args;
        EXPECT_EQ(o.err, std::string(args.empty() ? "kelvra-info: no file given"
                                                  : "kelvra-info: unrecognized option "
                                                    "'--frobnicate'") +
                             "\nTry 'kelvra-info --help' for more information.\n");
        EXPECT_TRUE(o.out.empty());
    }
    EXPECT_EQ(run("--version").out, "kelvra-info 2.0, engine 2.0\n");
    // A folder is one line, PROGRAM: PATH: reason, and the same reason in the JSON.
    const std::string folder = dir / "folder.stl";
    std::filesystem::create_directory(folder);
    const Outcome o = run("--json " + quoted(folder));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "kelvra-info: " + folder + ": Is a directory\n");
    EXPECT_EQ(o.out, "{\"file\":\"" + folder + "\",\"error\":\"Is a directory\"}\n");
    // After "--" a name that starts with a dash is a file.
    const Outcome dashed = run("-- " + quoted(file("-x.stl", fixtures::cube())));
    EXPECT_EQ(dashed.status, 0) << dashed.err;
}

TEST_F(KelvraInfo, SectionsInTheTextAndAlwaysAsAListInTheJson) {
    // Two cubes of side 10, one on top of the other's corner region apart.
    const std::string two =
        quoted(file("two.stl", fixtures::joined(fixtures::cube(), fixtures::cube({20, 0, 0}, 4))));
    // The small cube has side 4 and starts at x = 20. So z=2 cuts both cubes, x=22 only the small
    // one, z=10 touches the top of the large one, and y=-1 misses both. The results must come in
    // the order of the options.
    const Outcome j =
        run("--json --section z=2 --section x=22 --section z=10 --section y=-1 " + two);
    ASSERT_EQ(j.status, 0) << j.err;
    const std::vector<QJsonObject> o = objects(j.out);
    ASSERT_EQ(o.size(), 1u);
    const QJsonArray sections = o[0]["sections"].toArray();
    ASSERT_EQ(sections.size(), 4);
    const QJsonObject z2 = sections[0].toObject();
    EXPECT_EQ(z2["axis"].toString(), "z");
    EXPECT_EQ(z2["at"].toDouble(), 2);
    // A square of side 10 and one of side 4: areas 100 + 16, perimeters 40 + 16, one loop each.
    EXPECT_EQ(z2["area"].toDouble(), 100 + 16);
    EXPECT_EQ(z2["perimeter"].toDouble(), 40 + 16);
    EXPECT_EQ(z2["loops"].toInt(), 2);
    EXPECT_EQ(z2["open_chains"].toInt(), 0);
    EXPECT_EQ(numbers(z2["min"]), (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(numbers(z2["max"]), (std::vector<double>{24, 10, 2}));
    EXPECT_EQ(sections[1].toObject()["area"].toDouble(), 16);
    // The top face is the section there; beside the model there is none.
    EXPECT_EQ(sections[2].toObject()["area"].toDouble(), 100);
    EXPECT_TRUE(sections[3].toObject()["min"].isNull());
    EXPECT_EQ(sections[3].toObject()["loops"].toInt(), 0);
    // Without --section the key is left out altogether, unlike the fields that are written as
    // null.
    EXPECT_FALSE(objects(run("--json " + two).out)[0].contains("sections"));

    const Outcome t = run("--section z=2 " + two);
    EXPECT_NE(t.out.find("Section z:"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("Area:         116"), std::string::npos) << t.out;

    // These cover an unknown axis, a missing value, numbers that are not finite or overflow a
    // double, and text after the number. The bare --section at the end takes the model's path as
    // its value.
    for (const char* bad : {"--section w=2", "--section z", "--section z=", "--section z=nan",
                            "--section z=1e999", "--section z=2mm", "--section"}) {
        const Outcome b = run(std::string(bad) + " " + two);
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_EQ(b.err.rfind("kelvra-info: --section", 0), 0u) << b.err;
        // A bad section gives one line only, without the pointer to --help that other bad command
        // lines get.
        EXPECT_EQ(std::count(b.err.begin(), b.err.end(), '\n'), 1) << b.err;
        EXPECT_TRUE(b.out.empty());
    }
}

TEST_F(KelvraInfo, OddFileNamesStayValidJson) {
    // The name holds a double quote and a backslash, which JSON must escape, and the byte 0xff,
    // which no valid UTF-8 text contains.
    const std::string name = "a \"quoted\" \\ name \xff.stl";
    const std::string path = file(name, fixtures::cube());
    const Outcome o = run("--json '" + path + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<QJsonObject> r = objects(o.out);
    ASSERT_EQ(r.size(), 1u);
    // The invalid byte comes back as U+FFFD, so the name in the JSON can differ from the name on
    // disk.
    EXPECT_EQ(r[0]["file"].toString(),
              QString::fromStdString(dir.path() + "/a \"quoted\" \\ name ") + QChar(0xFFFD) +
                  ".stl");
}

TEST_F(KelvraInfo, EveryKindReportsAsItsStlAnd3mfInMillimetres) {
    using namespace writers;
    const PolyMesh prism = l_prism();
    // The 3MF first: the files after it say their own units.
    ASSERT_TRUE(
        write_3mf(dir / "prism.3mf", mf_model(mf_object(1, prism), "<item objectid=\"1\"/>")));
    std::string args =
        quoted(dir / "prism.3mf") + " " + quoted(file("prism.stl", l_prism_facets()));
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"prism.obj", obj(prism, ObjHabit::slashed)},
             {"prism.ply", ply(prism, PlyForm::big_endian)},
             {"prism.off", off(prism, "COFF")}}) {
        write_file(dir / name, bytes);
        args += " " + quoted(dir / name);
    }
    const Outcome o = run("--json " + args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<QJsonObject> r = objects(o.out);
    ASSERT_EQ(r.size(), 5u);
    for (const QJsonObject& each : r) {
        const std::string name = each["file"].toString().toStdString();
        // The numbers fit an L of area 300 and outline 80, 10 high: volume 300 x 10, area 2 x 300
        // + 80 x 10, and 2 x 4 cap facets with 6 x 2 side facets make 20.
        EXPECT_EQ(each["facets"].toInt(), 20) << name;
        EXPECT_EQ(each["vertices"].toInt(), 12) << name;
        EXPECT_EQ(each["shells"].toInt(), 1) << name;
        EXPECT_NEAR(each["volume"].toDouble(), 3000, 1e-6) << name;
        EXPECT_NEAR(each["area"].toDouble(), 1400, 1e-6) << name;
        EXPECT_EQ(numbers(each["max"]), (std::vector<double>{20, 20, 10})) << name;
        EXPECT_EQ(each["units"].toString().toStdString(),
                  name.ends_with(".3mf") ? "millimetres, as the file states"
                                         : "units as in the file; most STL files use millimetres")
            << name;
    }
    const Outcome text = run(quoted(dir / "prism.3mf"));
    // With a known unit the readable block puts it right after the number.
    EXPECT_NE(text.out.find("Volume:              3000 mm³\n"), std::string::npos) << text.out;
}

TEST_F(KelvraInfo, AFileOfNoKindItReadsOrABrokenOneSaysWhat) {
    write_text(dir / "notes.txt", "hello\n");
    write_text(dir / "broken.ply", "ply\nformat ascii 1.0\nelement vertex 9\n");
    // Both files fail, and both messages are expected, so the first failure must not end the run.
    const Outcome o = run(quoted(dir / "notes.txt") + " " + quoted(dir / "broken.ply"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("kelvra-info: " + dir / "notes.txt" +
                         ": not a 3D model Kelvra can read (STL, 3MF, OBJ, PLY, OFF)\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(dir / "broken.ply" + ": the header has no end_header line"),
              std::string::npos)
        << o.err;
}

} // namespace
