/*
 * Covers how a library file is recognised and locked, whatever name it is reached by. A FileId,
 * read from a path or from an open handle, is what sameFile compares, what HeldHere registers
 * within the process and what names the lock file. LockFile then keeps out a second opener, in
 * this process or another, and lockFailure turns its state into a failure. The lock tests depend
 * on HOME and HALCYRA_DATA_DIR, which decide the lock folder. The remaining tests cover renaming
 * without overwriting and the mapping of errno values to failure kinds.
 */
#include "TestFolders.h"

#include "persist/ExclusiveRename.h"
#include "persist/FileFailures.h"
#include "persist/FileHandle.h"
#include "persist/HeldHere.h"
#include "persist/LockFile.h"

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
using testing::TempFolders;

using testing::OnExfat;
constexpr std::int64_t kExfat = testing::OnExfat::kExfat;

class FileIdentity : public TempFolders {};

TEST_F (FileIdentity, EmptyFilesOnFatLikeVolumesAreNotTrusted)
{
    const auto empty = writeFile (root / "empty.db", "");
    const auto full = writeFile (root / "full.db", "x");

    EXPECT_TRUE (fileIdentity (empty)->trusted);
    {
        // Trust is lost only while this object lives; the same empty file was trusted just before.
        // One byte of content is enough to keep it.
        const OnExfat exfat;
        EXPECT_FALSE (fileIdentity (empty)->trusted);
        EXPECT_TRUE (fileIdentity (full)->trusted);
        EXPECT_TRUE (fileIdentity (root.string())->trusted) << "a folder is always trusted";

        int error = 0;
        auto handle = openFileHandle (empty, error, readOnlyFlags(), 0);
        ASSERT_TRUE (handle.isOpen());
        EXPECT_FALSE (handle.identity()->trusted);
        // The handle and the path do name the same file here. Without trust the answer is still
        // no, so a caller must not read false as proof of two different files.
        EXPECT_FALSE (sameFile (handle, empty)) << "untrusted identities equal nothing";
    }
    for (const auto type : { std::int64_t { 0x4d44 }, kExfat, std::int64_t { 0x65735546 } })
        EXPECT_FALSE (detail::emptyFilesTellApart (type)) << type;
    // An unknown volume type counts as one that cannot tell empty files apart.
    EXPECT_FALSE (detail::emptyFilesTellApart (std::nullopt));
    EXPECT_TRUE (detail::emptyFilesTellApart (0xEF53)) << "ext4";
}

TEST_F (FileIdentity, HandleRefusesWhatIsNotARegularFile)
{
    const auto file = writeFile (root / "lib.db", "data");
    fs::create_symlink (file, root / "link.db");
    ::mkfifo ((root / "fifo").c_str(), 0600);

    struct Case { fs::path path; int error; bool open; };
    const Case cases[] = {
        { file, 0, true },
        { root, 0, false },             // a folder: closed, error 0
        { root / "fifo", 0, false },    // non-blocking open, then refused as not regular
        { root / "missing", ENOENT, false },
        { root / "link.db", ELOOP, false }, // links are never followed
    };
    for (const auto& c : cases)
    {
        // Starts at -1 so that a 0 afterwards shows the open wrote it. A folder and a fifo are
        // refused with error 0, so success has to be read from isOpen() and not from the error.
        // Without the non-blocking open, the fifo would wait for a writer.
        int error = -1;
        auto handle = openFileHandle (c.path.string(), error, readOnlyFlags(), 0);
        EXPECT_EQ (handle.isOpen(), c.open) << c.path;
        EXPECT_EQ (error, c.error) << c.path;
    }
}

TEST_F (FileIdentity, SameFileNoticesAFileReplacedUnderItsName)
{
    const auto path = writeFile (root / "lib.db", "first");
    int error = 0;
    auto handle = openFileHandle (path, error, readOnlyFlags(), 0);
    ASSERT_TRUE (handle.isOpen());
    EXPECT_TRUE (sameFile (handle, path));

    // Renaming instead of deleting keeps the first inode in use, so the new file cannot be given
    // the same number. The handle follows the inode: it no longer matches the old name, but
    // matches away.db.
    fs::rename (path, root / "away.db");
    writeFile (path, "second");
    EXPECT_FALSE (sameFile (handle, path));
    EXPECT_TRUE (sameFile (handle, (root / "away.db").string()));

    handle.close();
    EXPECT_FALSE (handle.isOpen());
    EXPECT_TRUE (handle.identity().has_value()) << "the last identity is kept after closing";
}

TEST_F (FileIdentity, HeldHereRegistersTrustedIdentitiesForItsLifetime)
{
    const auto path = writeFile (root / "lib.db", "data");
    const auto id = *fileIdentity (path);
    {
        HeldHere held (id);
        EXPECT_TRUE (HeldHere::contains (id));
        EXPECT_TRUE (isHeldHere (path));

        // Moving hands the registration over. If the moved-from object still owned it, the
        // release() below would drop the id while moved is alive.
        HeldHere moved (std::move (held));
        held.release(); // a moved-from registration owns nothing
        EXPECT_TRUE (HeldHere::contains (id));

        // A default-made registration holds no id, so releasing it must not remove someone else's.
        const auto sizeBefore = HeldHere::ids().size();
        HeldHere stranger;
        stranger.release();
        EXPECT_EQ (HeldHere::ids().size(), sizeBefore);

        FileId untrusted = id;
        untrusted.trusted = false;
        EXPECT_FALSE (HeldHere::contains (untrusted));
    }
    EXPECT_FALSE (HeldHere::contains (id));
    EXPECT_FALSE (isHeldHere ((root / "missing").string()));
}

TEST (LockFileName, NamesDeviceAndInodeInHex)
{
    EXPECT_EQ (lockFileName ({ 0x803, 0x1a2b, true }), "Halcyra-library-803-1a2b");
    // Device and inode are written as unsigned 64-bit hex without padding, so a device of -1
    // becomes sixteen f's and not a minus sign.
    EXPECT_EQ (lockFileName ({ -1, 0, true }), "Halcyra-library-ffffffffffffffff-0");
}

class Lock : public TempFolders {};

// Only a library inside the data folder keeps its lock there, at any depth; others use the folder
// under HOME.
TEST_F (Lock, FolderFollowsTheDataFolderOnlyForLibrariesInsideIt)
{
    const auto defaultFolder = home / ".config" / "Halcyra" / "locks";
    EXPECT_EQ (lockFolder ((data / "library.db").string()), data / "locks");
    EXPECT_EQ (lockFolder ((data / "sub" / "x.db").string()), data / "locks");
    EXPECT_EQ (lockFolder ((root / "elsewhere.db").string()), defaultFolder);
    // This path starts with the data folder's text but leads out of it, so comparing prefixes
    // without resolving ".." would choose the wrong folder.
    EXPECT_EQ (lockFolder ((data / ".." / "escape.db").string()), defaultFolder);

    ::unsetenv ("HALCYRA_DATA_DIR");
    EXPECT_EQ (lockFolder ((data / "library.db").string()), defaultFolder);

    // Without a usable HOME the password database names the home folder, never a shared
    // temporary folder (nothing is created here: only the path is asked).
    const fs::path passwdHome = ::getpwuid (::geteuid())->pw_dir;
    // Unset, empty and relative values of HOME are all unusable; a relative one would make the
    // lock folder depend on the working directory, and two processes could then miss each other's
    // lock.
    for (const char* value : { static_cast<const char*> (nullptr), "", "relative/home" })
    {
        if (value == nullptr)
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", value, 1);
        EXPECT_EQ (defaultLockFolder(), passwdHome / ".config" / "Halcyra" / "locks") << (value ? value : "unset");
    }
    ::setenv ("HOME", home.c_str(), 1);

    ::setenv ("HALCYRA_DATA_DIR", "relative/data", 1);
    // A relative data folder gives no lock folder at all instead of falling back to the default
    // one. The lock below then reports folderUnwritable.
    EXPECT_TRUE (lockFolder ((data / "library.db").string()).empty());

    const auto path = writeFile (data / "library.db", "data");
    const LockFile lock (*fileIdentity (path), path);
    EXPECT_EQ (lock.state(), LockState::folderUnwritable);
    const auto f = lockFailure (lock, path);
    EXPECT_EQ (f.kind, FailureKind::io);
    EXPECT_EQ (f.message, "the lock folder cannot be written");
    EXPECT_EQ (f.placeCode, PlaceProblem::lockFolderUnwritable);
}

// A hard link shares its file's device and inode, so both names lead to the same lock file.
TEST_F (Lock, TwoPathsToOneFileMeetInOneLock)
{
    const auto path = writeFile (data / "library.db", "data");
    fs::create_hard_link (path, data / "other-name.db");

    LockFile first (*fileIdentity (path), path);
    ASSERT_EQ (first.state(), LockState::taken);
    EXPECT_TRUE (fs::exists (data / "locks" / lockFileName (*fileIdentity (path))));

    const auto other = (data / "other-name.db").string();
    LockFile second (*fileIdentity (other), other);
    // Classic POSIX record locks belong to the process and would let this second lock through, so
    // a change of locking method has to keep this case refused.
    EXPECT_EQ (second.state(), LockState::heldElsewhere) << "a second descriptor in one process is refused too";
    EXPECT_EQ (second.descriptor(), -1);
    const auto f = lockFailure (second, other);
    EXPECT_EQ (f.kind, FailureKind::locked);
    EXPECT_EQ (f.message, "it is open in another window of the app");
    EXPECT_EQ (f.detail, other);

    first.release();
    // Were the file deleted on release, one process could hold a lock on the deleted inode while
    // another locks a new file of the same name.
    EXPECT_TRUE (fs::exists (data / "locks" / lockFileName (*fileIdentity (path)))) << "the lock file stays";
    EXPECT_EQ (LockFile (*fileIdentity (other), other).state(), LockState::taken);
}

TEST_F (Lock, AnotherProcessIsKeptOutWhileTheLockIsHeld)
{
    const auto path = writeFile (data / "library.db", "data");
    {
        LockFile held (*fileIdentity (path), path);
        ASSERT_EQ (held.state(), LockState::taken);
        // The child prints its LockState as a number: 1 while the lock is held here, 0 once the
        // scope has released it. If it cannot read the file's identity it prints nothing, which
        // fails the comparison too.
        EXPECT_EQ (testing::runChild ({ "lock", path }), "1\n");
    }
    EXPECT_EQ (testing::runChild ({ "lock", path }), "0\n");
}

TEST_F (Lock, AFolderThatCannotBeMadeIsUnwritable)
{
    // A plain file takes the name, so the folder cannot be created. The lock still reports the
    // path it wanted.
    writeFile (data / "locks", "a file where the folder should be");
    const auto path = writeFile (data / "library.db", "data");
    const LockFile lock (*fileIdentity (path), path);
    EXPECT_EQ (lock.state(), LockState::folderUnwritable);
    EXPECT_EQ (lock.folder(), data / "locks");
}

TEST (LockFailure, ALockNeverTakenCannotBeTakenThere)
{
    const LockFile lock;
    EXPECT_EQ (lock.state(), LockState::cannotLock);
    const auto f = lockFailure (lock, "/x/library.db");
    EXPECT_EQ (f.kind, FailureKind::io);
    EXPECT_EQ (f.message, "the lock cannot be taken there");
    EXPECT_EQ (f.detail, "/x/library.db");
    EXPECT_EQ (f.placeCode, PlaceProblem::cannotLock);
}

TEST_F (FileIdentity, AFinishedFileNeverReplacesAnotherUnderItsName)
{
    const auto partial = writeFile (root / "copy.partial", "new");
    const auto taken = writeFile (root / "taken.cablibrary", "old");

    EXPECT_EQ (renameExclusive (partial, taken).error, EEXIST);
    // A refused rename leaves the source in place, so the finished copy is not lost.
    EXPECT_TRUE (fs::exists (partial));

    const auto free = (root / "free.cablibrary").string();
    const auto placed = renameExclusive (partial, free);
    EXPECT_EQ (placed.error, 0);
    EXPECT_FALSE (placed.sourceLeft);
    EXPECT_FALSE (fs::exists (partial));
    // Three bytes are the length of "new", so the content moved along with the name.
    EXPECT_EQ (fs::file_size (free), 3u);
    EXPECT_EQ (syncFolder (root.string()), 0);
    EXPECT_EQ (syncFolder ((root / "missing").string()), ENOENT);
}

TEST (ErrnoFailure, KindFollowsTheErrorCondition)
{
    struct Case { std::error_code error; FailureKind kind; const char* message; };
    // Both categories appear because the same errno may arrive in either, and the kind must not
    // depend on which. ENOTDIR, where a parent in the path is not a folder, counts as a missing
    // file. EIO stands for errors without a kind of their own, which become io.
    const Case cases[] = {
        { { ENOENT, std::generic_category() }, FailureKind::gone, "A: the file is not there" },
        { { ENOTDIR, std::system_category() }, FailureKind::gone, "A: the file is not there" },
        { { EACCES, std::generic_category() }, FailureKind::permission, "A: the app may not read it there" },
        { { EPERM, std::system_category() }, FailureKind::permission, "A: the app may not read it there" },
        { { EIO, std::generic_category() }, FailureKind::io, "A: the file could not be read" },
    };
    for (const auto& c : cases)
    {
        const auto f = errnoFailure ("A", c.error, "/p");
        EXPECT_EQ (f.kind, c.kind) << c.error.message();
        EXPECT_EQ (f.message, c.message);
        EXPECT_EQ (f.detail, "/p: " + c.error.message());
        EXPECT_EQ (f.sqliteCode, 0);
    }
}
}
}
