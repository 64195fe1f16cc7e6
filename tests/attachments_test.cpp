// The file parts of multipart forms saved as files: through the program as a user runs it
// (`--export ... --attachments DIR`), the whole tree compared, and through the file layer's
// exclusive write with each kind of temporary.

#include "files.h"
#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velquor {
namespace {

// The macro has to expand to a string literal, as QStringLiteral accepts nothing else.
const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

struct Part {
    QByteArray field;
    // multipart() puts the name between quotes as it is, so a quote inside it has to be given as
    // %22.
    QByteArray fileName; ///< as it stands in the header, escapes and all
    QByteArray bytes;
};

// A body of a text field `city`, when given, and the file parts `parts`.
QByteArray multipart(const std::vector<Part> &parts, const QByteArray &city = {})
{
    QByteArray body;
    // An empty `city` leaves the field out, so this helper cannot make a form whose city is
    // present but empty.
    if (!city.isEmpty())
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\n" + city + "\r\n";
    // The parts stand in the body in the order given, which decides who gets a name first when two
    // parts share it.
    for (const Part &part : parts)
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + part.field + "\"; filename=\"" + part.fileName +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + part.bytes + "\r\n";
    return body + "--XyZ--\r\n";
}

// Every entry under `root`, hidden ones too, by its path from there: a file with its bytes,
// a link with where it points, a directory as "<dir>".
std::map<QString, QByteArray> treeOf(const QString &root)
{
    // A map is sorted by path, so two trees compare equal whatever order the directory is read in.
    std::map<QString, QByteArray> tree;
    // Hidden entries are listed so that a temporary left behind shows up, and System makes Qt list
    // links that lead nowhere. Without FollowSymlinks the walk does not enter a linked directory.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        // Links are tested first because isDir() follows them: a link to a directory would
        // otherwise be taken for a directory.
        if (info.isSymLink()) {
            tree[relative] = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            tree[relative] = "<dir>";
        } else {
            QFile file(path);
            // An unreadable file gets a marker, so that it cannot pass for an empty one.
            tree[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>");
        }
    }
    return tree;
}

class AttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("out")));
        ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("forms")));
    }
    QString at(const QString &relative) const { return top.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes)
    {
        // The folder of `relative` must exist already, since opening a file for writing does not
        // make it.
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The arguments can name files relative to `top`. When `shell` is given it is a script that
    // ends by starting the program through "$0" and "$@", which lets a test redirect input or set
    // limits first.
    ProgramRun run(const QStringList &arguments, const QString &shell = {})
    {
        return runProgram(kProgram, top.path(), arguments, home.path(), shell);
    }
    QTemporaryDir top; ///< out/ (the DIR given), forms/ (the forms), and whatever a test puts beside them
    // A folder outside `top`, so that anything the program keeps in its home stays out of the
    // trees compared.
    QTemporaryDir home;
};

TEST_F(AttachmentsTest, UnsafeNamesAreSavedDistinctInsideTheFolderGiven)
{
    // Longer than the 200 bytes a saved name may have: 196 of these letters and the 4 of ".pdf"
    // are kept.
    const QByteArray longStem(300, 'l');
    const struct {
        QByteArray fileName;
        // These names depend on the order of the cases. The fakepath case takes cv.pdf, so the
        // plain cv.pdf after it becomes cv-2.pdf and /etc/cv.pdf becomes cv-3.pdf.
        QString saved;
    } cases[] = {
        {"../../x", QStringLiteral("x")},
        {"C:\\fakepath\\cv.pdf", QStringLiteral("cv.pdf")},
        {"a%22b.pdf", QStringLiteral("a_b.pdf")},
        {"cv.pdf", QStringLiteral("cv-2.pdf")}, // two parts of one name
        {"/etc/cv.pdf", QStringLiteral("cv-3.pdf")},
        {"%0D%0A\x01\x1B[31m.txt", QStringLiteral("____[31m.txt")},
        {"..", QStringLiteral("file")},
        {".bashrc", QStringLiteral("_bashrc")},
        {"-rf", QStringLiteral("_rf")},
        {"r\xE2\x80\xAEgpj.exe", QStringLiteral("r_gpj.exe")}, // a right-to-left override
        {"nul.txt", QStringLiteral("_nul.txt")},
        {"caf\xC3\xA9 .", QStringLiteral("caf\u00E9")},
        {longStem + ".pdf", QString::fromLatin1(longStem.left(196)) + QStringLiteral(".pdf")},
    };
    std::vector<Part> parts;
    std::map<QString, QByteArray> expected = {{QStringLiteral("out/m.txt"), "<dir>"}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each part has bytes of its own, so a part saved under another's name is noticed. The
        // cast is needed because QByteArray::number has no overload for std::size_t that fits
        // without ambiguity on every platform.
        const QByteArray bytes = "part " + QByteArray::number(qulonglong(i));
        parts.push_back({"f" + QByteArray::number(qulonglong(i)), cases[i].fileName, bytes});
        expected[QStringLiteral("out/m.txt/") + cases[i].saved] = bytes;
    }
    // A field where no file was chosen has nothing to save.
    parts.push_back({"none", "", ""});
    write(QStringLiteral("forms/m.txt"), multipart(parts));
    // Taken once the form is written, so that what differs afterwards is the work of the program.
    const auto before = treeOf(top.path());

    const ProgramRun saved = run({"--export", "jsonl", "--attachments", "out", "forms/m.txt"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.err, "");
    // The record gives the decoded name, with %22 as a quote that JSON escapes, beside the name on
    // disk, where the quote is an underscore. The size is that of "part 2", 6 bytes.
    EXPECT_TRUE(saved.out.contains(R"("filename": "a\"b.pdf", "type": "application/octet-stream", "size": 6, "saved": "out/m.txt/a_b.pdf"})"))
        << saved.out.toStdString();
    // The part without a chosen file is still listed, with size 0, but has no "saved" entry.
    EXPECT_TRUE(saved.out.contains(R"("filename": "", "type": "application/octet-stream", "size": 0}]})"))
        << saved.out.toStdString();
    auto after = treeOf(top.path());
    // Indexing adds an empty entry for a path that is gone, so a deleted file or folder fails the
    // comparison too, as nothing in `before` is empty.
    for (const auto &[path, bytes] : before)
        EXPECT_EQ(after[path], bytes) << path.toStdString(); // nothing outside out/ was touched
    // With the earlier entries removed, what is left is what the run made, and it must match
    // exactly: one name too many fails as well as one missing.
    for (const auto &entry : before)
        after.erase(entry.first);
    EXPECT_EQ(after, expected);
}

TEST_F(AttachmentsTest, EveryFormatSavesTheKeptFilesPartsOnly)
{
    write(QStringLiteral("forms/oslo.txt"), multipart({{"cv", "cv.pdf", "from Oslo"}}, "Oslo"));
    write(QStringLiteral("forms/rome.txt"), multipart({{"cv", "cv.pdf", "from Rome"}}, "Rome"));
    for (const char *format : {"text", "csv", "jsonl", "names"}) {
        SCOPED_TRACE(format);
        // A fresh folder for each format, since in a shared one the second run would find cv.pdf
        // taken and save cv-2.pdf.
        QTemporaryDir out;
        // The local variable hides the method of the same name even in its own initializer, hence
        // `this->`.
        const ProgramRun run = this->run({"--export", format, "--match", "oslo", "--attachments", out.path(), "forms"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The form from Rome does not match, and not even an empty folder may be made for it.
        EXPECT_EQ(treeOf(out.path()), (std::map<QString, QByteArray>{{QStringLiteral("oslo.txt"), "<dir>"},
                                                                     {QStringLiteral("oslo.txt/cv.pdf"), "from Oslo"}}));
    }
}

TEST_F(AttachmentsTest, FormsOfOneNameShareAFolderAndStandardInputHasOneOfItsOwn)
{
    // Two folders' m.txt, decoded on threads of their own: one folder, two files.
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("forms/a")));
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("forms/b")));
    write(QStringLiteral("forms/a/m.txt"), multipart({{"cv", "cv.pdf", "from a"}}));
    write(QStringLiteral("forms/b/m.txt"), multipart({{"cv", "cv.pdf", "from b"}}));
    // -r is needed to reach the forms in a and b, and -j 2 lets the two be decoded at the same
    // time, so both may ask for cv.pdf at once.
    const ProgramRun both = run({"--export", "names", "-r", "-j", "2", "--attachments", "out", "forms"});
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    auto tree = treeOf(at(QStringLiteral("out")));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[QStringLiteral("m.txt")], "<dir>");
    // Either thread may come first, so the test fixes the two names and the two contents but not
    // which belongs to which. A missing file would give empty bytes and fail the comparison.
    const std::set<QByteArray> saved = {tree[QStringLiteral("m.txt/cv.pdf")], tree[QStringLiteral("m.txt/cv-2.pdf")]};
    EXPECT_EQ(saved, (std::set<QByteArray>{"from a", "from b"}));

    QTemporaryDir out;
    // The script redirects the form into the program's standard input, which the argument "-"
    // tells it to read. With no file name to go by, the folder is called standard-input.
    const ProgramRun piped = run({"--export", "jsonl", "--attachments", out.path(), "-"},
                                 QStringLiteral("exec \"$0\" \"$@\" < forms/a/m.txt"));
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    // The saved path starts with the directory as it was given, here an absolute one.
    EXPECT_TRUE(piped.out.contains(("\"saved\": \"" + out.path() + "/standard-input/cv.pdf\"").toUtf8()))
        << piped.out.toStdString();
    EXPECT_EQ(treeOf(out.path()), (std::map<QString, QByteArray>{{QStringLiteral("standard-input"), "<dir>"},
                                                                 {QStringLiteral("standard-input/cv.pdf"), "from a"}}));
}

TEST_F(AttachmentsTest, ChosenQuestionsKeepTheirFilePartsUnderTheirNames)
{
    write(QStringLiteral("forms/m.txt"), multipart({{"cv", "cv.pdf", "cv"}, {"photo", "me.png", "png"}}, "Oslo"));
    const ProgramRun chosen = run({"--export", "jsonl", "--fields", "photo,city", "--attachments", "out", "forms/m.txt"});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    // The fields follow the order of the option, photo before city, though the form has city
    // first. The "files" list holds the chosen photo only, while cv.pdf is saved without being
    // listed.
    EXPECT_EQ(chosen.out, "{\"file\": \"forms/m.txt\", \"fields\": [[\"photo\", \"me.png (application/octet-stream, 3 bytes)\"], "
                          "[\"city\", \"Oslo\"]], \"files\": [{\"field\": \"photo\", \"filename\": \"me.png\", "
                          "\"type\": \"application/octet-stream\", \"size\": 3, \"saved\": \"out/m.txt/me.png\"}]}\n");
    // Every part of a kept file is saved, the chosen ones or not.
    EXPECT_EQ(treeOf(at(QStringLiteral("out/m.txt"))),
              (std::map<QString, QByteArray>{{QStringLiteral("cv.pdf"), "cv"}, {QStringLiteral("me.png"), "png"}}));
    const ProgramRun none = run({"--export", "jsonl", "--field", "city", "forms/m.txt"});
    // With no file part among the chosen questions the record has no "files" entry at all, rather
    // than an empty list.
    EXPECT_EQ(none.out, "{\"file\": \"forms/m.txt\", \"fields\": [[\"city\", \"Oslo\"]]}\n");
}

TEST_F(AttachmentsTest, NoLinkIsFollowedAndNoNameReplaced)
{
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("out/m.txt")));
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("elsewhere")));
    write(QStringLiteral("out/m.txt/cv.pdf"), "kept");
    write(QStringLiteral("elsewhere/target"), "outside");
    // A link to a file that exists: writing through it would replace "outside".
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere/target")), at(QStringLiteral("out/m.txt/x"))));
    // A link to nothing: a check that follows links would call the name free, and writing through
    // it would create elsewhere/made.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere/made")), at(QStringLiteral("out/m.txt/y"))));
    // A form's folder that is a link leads out of DIR: it is not entered.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere")), at(QStringLiteral("out/l.txt"))));
    write(QStringLiteral("forms/m.txt"), multipart({{"a", "cv.pdf", "new cv"}, {"b", "x", "new x"}, {"c", "y", "new y"}}));
    write(QStringLiteral("forms/l.txt"), multipart({{"a", "cv.pdf", "linked"}}));

    const ProgramRun m = run({"--export", "jsonl", "--attachments", "out", "forms/m.txt"});
    EXPECT_EQ(m.exitCode, 0) << m.err.toStdString();
    // The file and both links are as they were, and each new part has taken the next number. A
    // name without an extension gets its number at the end, as in x-2.
    EXPECT_EQ(treeOf(at(QStringLiteral("out/m.txt"))),
              (std::map<QString, QByteArray>{{QStringLiteral("cv.pdf"), "kept"},
                                             {QStringLiteral("cv-2.pdf"), "new cv"},
                                             {QStringLiteral("x"), "-> " + QFile::encodeName(at(QStringLiteral("elsewhere/target")))},
                                             {QStringLiteral("x-2"), "new x"},
                                             {QStringLiteral("y"), "-> " + QFile::encodeName(at(QStringLiteral("elsewhere/made")))},
                                             {QStringLiteral("y-2"), "new y"}}));

    const ProgramRun l = run({"--export", "jsonl", "--attachments", "out", "forms/l.txt"});
    // The error is reported for the part, yet the form is still exported below: its record lists
    // the part without a "saved" entry.
    EXPECT_EQ(l.exitCode, 2);
    EXPECT_EQ(l.err, "velquor: out/l.txt/cv.pdf: Not a directory\n");
    // Only the target is here, with its old bytes, so neither the link to nothing nor the linked
    // folder let a file through.
    EXPECT_EQ(treeOf(at(QStringLiteral("elsewhere"))),
              (std::map<QString, QByteArray>{{QStringLiteral("target"), "outside"}}));
    EXPECT_EQ(l.out, "{\"file\": \"forms/l.txt\", \"fields\": [[\"a\", \"cv.pdf (application/octet-stream, 6 bytes)\"]], "
                     "\"files\": [{\"field\": \"a\", \"filename\": \"cv.pdf\", \"type\": \"application/octet-stream\", "
                     "\"size\": 6}]}\n");
}

TEST_F(AttachmentsTest, APartThatCannotBeWrittenIsNamedAndLeavesNoPartOfItself)
{
    // The form's folder is a file: nothing can be written there.
    write(QStringLiteral("out/f.txt"), "a file");
    write(QStringLiteral("forms/f.txt"), multipart({{"a", "cv.pdf", "cv"}}));
    const ProgramRun blocked = run({"--export", "names", "--attachments", "out", "forms/f.txt"});
    EXPECT_EQ(blocked.exitCode, 2);
    EXPECT_EQ(blocked.err, "velquor: out/f.txt/cv.pdf: Not a directory\n");
    // The form was decoded and kept, so its name is printed although its part could not be saved.
    EXPECT_EQ(blocked.out, "forms/f.txt\n");

    // A write that fails half way, as on a full disk: the part over the size limit fails, the
    // small one beside it is saved, and nothing of the large one is left, not even hidden.
    write(QStringLiteral("forms/big.txt"), multipart({{"a", "big.bin", QByteArray(256 * 1024, 'b')}, {"b", "small.txt", "s"}}));
    // Ignoring XFSZ makes a write past the limit fail with an error instead of ending the program,
    // and an ignored signal stays ignored across exec. Shells count the limit in blocks of 512 or
    // 1024 bytes, so it is 64 or 128 KiB, in both cases less than the 256 KiB part.
    const ProgramRun cut = run({"--export", "jsonl", "--attachments", "out", "forms/big.txt"},
                               QStringLiteral("trap '' XFSZ; ulimit -f 128; exec \"$0\" \"$@\""));
    EXPECT_EQ(cut.exitCode, 2);
    EXPECT_EQ(cut.err, "velquor: out/big.txt/big.bin: File too large\n");
    EXPECT_EQ(treeOf(at(QStringLiteral("out/big.txt"))),
              (std::map<QString, QByteArray>{{QStringLiteral("small.txt"), "s"}}));
    // The size is that of the part in the form, 256 * 1024 = 262144, not of what reached the disk,
    // and no "saved" entry follows it.
    EXPECT_TRUE(cut.out.contains(R"("filename": "big.bin", "type": "application/octet-stream", "size": 262144}, )"))
        << cut.out.toStdString();
}

TEST_F(AttachmentsTest, TheFolderMustExist)
{
    write(QStringLiteral("forms/m.txt"), multipart({{"a", "cv.pdf", "cv"}}));
    write(QStringLiteral("plain"), "a file");
    // One name that does not exist and one that is a plain file: both are refused with the same
    // message, before any form is exported.
    for (const char *dir : {"missing", "plain"}) {
        const ProgramRun run = this->run({"--export", "text", "--attachments", dir, "forms/m.txt"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "velquor: --attachments takes an existing directory, not '" + QByteArray(dir) +
                               "'\nTry 'velquor --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    // The program must not make the missing folder itself.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("missing"))));
}

// The file layer's exclusive write, with each kind of temporary the systems give.
TEST(CreateExclusive, NumbersTakenNamesAndLeavesNoTemporaryWithAnyKindOfTemporary)
{
    for (const Temporaries kind : {Temporaries::Unnamed, Temporaries::Named, Temporaries::NeverLinkable}) {
        SCOPED_TRACE(int(kind));
        // The choice holds beyond this loop, so it is set back to Unnamed after it for the tests
        // that follow.
        useTemporaries(kind);
        QTemporaryDir dir;
        const OpenDirectory folder(dir.path());
        ASSERT_TRUE(folder.isOpen());
        // Starts at a value other than 0, so that the 0 expected below must have been written by
        // the call.
        int error = -1;
        EXPECT_EQ(folder.createExclusive(QStringLiteral("a.tar.gz"), "one", 3, &error), QStringLiteral("a.tar.gz"));
        EXPECT_EQ(error, 0);
        // The number goes before the last extension only, which gives a.tar-2.gz and not
        // a-2.tar.gz.
        EXPECT_EQ(folder.createExclusive(QStringLiteral("a.tar.gz"), "two", 3), QStringLiteral("a.tar-2.gz"));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("a.tar-3.gz"))));
        // The link to nowhere holds number 3, so the next free one is 4. A length of 0 still makes
        // a file, an empty one.
        EXPECT_EQ(folder.createExclusive(QStringLiteral("a.tar.gz"), "", 0), QStringLiteral("a.tar-4.gz"));
        // A name is one component of this folder, nothing else.
        for (const char *name : {"", ".", "..", "../up", "sub/x"}) {
            // A refused name gives a null string and EINVAL, and the tree compared below shows
            // that nothing was made for it.
            EXPECT_EQ(folder.createExclusive(QString::fromLatin1(name), "x", 1, &error), QString()) << name;
            EXPECT_EQ(error, EINVAL);
        }
        EXPECT_EQ(treeOf(dir.path()), (std::map<QString, QByteArray>{
                                          {QStringLiteral("a.tar.gz"), "one"},
                                          {QStringLiteral("a.tar-2.gz"), "two"},
                                          {QStringLiteral("a.tar-3.gz"), "-> " + QFile::encodeName(dir.filePath(QStringLiteral("nowhere")))},
                                          {QStringLiteral("a.tar-4.gz"), ""}}));
        struct stat st {};
        ASSERT_EQ(::stat(nativePath(dir.filePath(QStringLiteral("a.tar.gz"))).constData(), &st), 0);
        // The mask can only be read by setting it, so it is put back at once by the next call.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The finished file must have the permissions of an ordinarily created one, whatever its
        // temporary had: with a mask of 022 that is 0644. The 07777 drops the bits for the kind of
        // file and keeps the special ones, which must be clear.
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
    useTemporaries(Temporaries::Unnamed);
}

TEST(CreateExclusive, ASubdirectoryIsMadeOrEnteredButNeverThroughALink)
{
    QTemporaryDir dir, elsewhere;
    const OpenDirectory folder(dir.path());
    int error = -1;
    // The first call makes the directory, and the same call further down finds it there and must
    // open it just the same.
    const OpenDirectory made = folder.subdirectory(QStringLiteral("form.txt"), &error);
    EXPECT_TRUE(made.isOpen());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(made.createExclusive(QStringLiteral("cv.pdf"), "cv", 2), QStringLiteral("cv.pdf"));
    EXPECT_TRUE(folder.subdirectory(QStringLiteral("form.txt"), &error).isOpen()); // there already
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("link.txt"))));
    // A link to a directory, a path of more than one component and the parent folder: each is
    // refused with some error, and the test does not fix which.
    for (const char *name : {"link.txt", "form.txt/cv.pdf", ".."}) {
        EXPECT_FALSE(folder.subdirectory(QString::fromLatin1(name), &error).isOpen()) << name;
        EXPECT_NE(error, 0);
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(SafeFileName, KeepsWhatIsSafeAndTheExtensionOfALongName)
{
    // A name may have 200 bytes. In the case with é the whole is 201 bytes; the two-byte letter
    // goes entirely, which leaves 195 + 4 = 199. "CON." with 196 letters fits exactly, but the
    // underscore put before a device name makes 201, so one letter is cut from the end.
    const struct {
        QByteArray given, safe;
    } cases[] = {
        {"report 2026.pdf", "report 2026.pdf"},
        {"C:\\Users\\me\\f.txt", "f.txt"},
        {"dir/", "file"},
        {"\xFF\xFEname", "__name"},
        {"a<b>c:d|e?f*g", "a_b_c_d_e_f_g"},
        {"COM1", "_COM1"},
        {"com10", "com10"},
        {"...", "file"},
        {"x." + QByteArray(300, 'e'), "x." + QByteArray(198, 'e')},          // an extension too long to keep
        {QByteArray(195, 'a') + "\xC3\xA9.pdf", QByteArray(195, 'a') + ".pdf"}, // never half a character
        {QByteArray(199, 'a') + " " + QByteArray(50, 'b'), QByteArray(199, 'a')}, // the cut ends in a space
        {"NUL . . .", "_NUL"},                                                   // a device once its end goes
        {"CON." + QByteArray(196, 'x'), "_CON." + QByteArray(195, 'x')},         // and the longest one still
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeFileName(c.given), c.safe) << c.given.toStdString();
}

} // namespace
} // namespace velquor
