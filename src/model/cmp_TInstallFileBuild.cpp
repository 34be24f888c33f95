// The build operations of the file objects and their containers: compressing
// files into their archives under their ids, plain copies, the size, date and
// version of a file from its source or from its archive header, the record
// of the net file list, and the state trigger that runs one of them.
#include <cstring>
#include <memory>

#include "cmp_TInstallContainer.h"
#include "routines_Strings.h"

// Writes file objects into archives or copies them plainly, and reads their size, date and version
// back from the source or an archive header. A container's Compress redirects each helper's
// archive settings, runs the helper and puts the settings back; nested containers recurse the same
// way, and each file ends in the one SharedCompressor. That component is shared state, so a file
// sets its path, handlers and file list anew before use and drops the handlers afterwards. The
// outermost Compress owns the build stage, whose number CurrentBuildStage holds while it runs; 0
// means no stage.
uint32_t CurrentBuildStage = 0;
// Optional: while it is null, files are compressed without logging. Nothing here creates or frees
// it.
TBuildArchiveLog* BuildArchiveLog = nullptr;

namespace {

const char* const SBlankDestination =
    "Cannot compress,copy, or install the following file because it's destination directory is blank. File is :%s";
const char* const SBlankArchive =
    "Cannot either compress or decompress the following file because it's archive file property is blank. File is "
    ":%s";

// An object without a container has nobody to inform, so the call does nothing for it.
void Inform(TInstallContainer* Container, TObject* Sender, int Code, TObject* PO) {
    if (Container) Container->DoInformationEventControl(Sender, Code, PO);
}

// The folder part of Path without its trailing backslash; created when missing.
void ForceFolderOf(const String& Path) {
    // "C:\out\net\a.1" creates "C:\out\net"; a bare "a.1" has no folder part and creates nothing.
    const String Folder = RemoveBackslash(ExtractFilePath(Path));
    if (!Trim(Folder).empty()) ForceDirectories(Folder);
}

// The object's known local copy of its archive; empty when none.
String LocalArchiveOf(TFileRelated* Obj) {
    // The path held in memory wins over the registry record and is returned without a look at the
    // disk; ReadLocalFile answers only with a file that exists.
    if (!Trim(Obj->FLocalArchivePath).empty()) return Obj->FLocalArchivePath;
    String Recorded;
    return Obj->ReadLocalFile(Recorded) ? Recorded : String();
}

// A helper's archive settings and Include, put back on every way out of its build.
struct TSavedArchive {
    // Take this before the first change to Obj. It owns neither Obj nor the path specifier, and
    // has no destructor that restores: the caller must call Restore on both the normal and the
    // failing way out.
    explicit TSavedArchive(TFileRelated* Obj)
        : Obj(Obj),
          Add(Obj->GetAddToArchive()),
          File(Obj->GetArchiveFile()),
          Type(Obj->GetArchiveFileType()),
          Include(Obj->GetInclude()) {}
    void Restore() {
        Obj->SetAddToArchive(Add);
        Obj->SetArchiveFileType(Type);
        Obj->SetArchiveFile(File);
        Obj->SetInclude(Include);
    }
    TFileRelated* Obj;
    TlzhCommand Add;
    String File;
    TCustomPathSpecifier* Type;
    bool Include;
};

// Clears the helper's path specifier, so a caller that still has to decide by its type must read
// it beforehand.
void SetBuildArchive(TFileRelated* Obj, TlzhCommand Add, const String& File) {
    Obj->SetAddToArchive(Add);
    Obj->SetArchiveFileType(nullptr);
    Obj->SetArchiveFile(File);
}

// Runs Body, then Finish however Body ends; an error of Finish gives way to
// Body's own.
template <class TBody, class TFinish>
void RunThenFinish(TBody Body, TFinish Finish) {
    try {
        Body();
    } catch (...) {
        try {
            Finish();
        } catch (...) {
        }
        throw;
    }
    // Stands outside the try so that an error of Finish after a successful Body reaches the
    // caller, and so that Finish is not run a second time for its own error.
    Finish();
}

// The last number given out. Only an outermost stage advances it, so stages nested in one build
// share a number and consecutive builds differ.
uint32_t LastBuildStage = 0;

// A build stage: the outermost container's Compress, through which the
// containers below it run theirs (see CurrentBuildStage). The shared archive
// component keeps the archive it appends to open from one file to the next
// while the stage runs, and deflates the stage's files ahead.
struct TBuildStage {
    // Ownership is settled before the number is set: the first stage sees 0 and owns, while a
    // nested container's stage sees a number and leaves everything alone, in its destructor too.
    TBuildStage() : FOwn(CurrentBuildStage == 0) {
        if (!FOwn) return;
        CurrentBuildStage = ++LastBuildStage;
        // When the 32-bit counter wraps from 4294967295 to 0 it is advanced once more, to 1,
        // because 0 is reserved for "no stage".
        if (CurrentBuildStage == 0) CurrentBuildStage = ++LastBuildStage;
        // A hold that somebody else already has is left to them; FHold makes the destructor
        // release only the hold taken here.
        FHold = SharedCompressor && !SharedCompressor->ArchiveHeld();
        if (FHold) SharedCompressor->HoldArchive(true);
    }
    ~TBuildStage() {
        if (!FOwn) return;
        // Reset by hand so that the work ahead ends while the stage number and the archive hold
        // still stand; as a plain member it would be destroyed only after both were gone.
        FAhead.reset();
        CurrentBuildStage = 0;
        if (FHold && SharedCompressor) SharedCompressor->HoldArchive(false);
    }
    TBuildStage(const TBuildStage&) = delete;
    TBuildStage& operator=(const TBuildStage&) = delete;
    // The outermost container, included, is about to build its files.
    void Begin(const TFileContainer* Root, TCompressOptions Options) {
        // With one build thread nothing is deflated ahead, and the files are compressed as their
        // turn comes.
        if (!FOwn || !SharedCompressor || THnwlCompress::BuildThreads() <= 1) return;
        std::vector<String> Sources;
        Root->AddBuildSources(Options, Sources);
        FAhead = std::make_unique<TBuildDeflateAhead>(Sources);
    }
    bool FOwn;
    bool FHold = false;
    std::unique_ptr<TBuildDeflateAhead> FAhead;
};

// The shared component keeps no handler of a file once the file's build step
// ends: the file may be a temporary object of the build.
void DropSharedHandlers() {
    if (SharedCompressor) {
        // Both handlers capture the file's this pointer, so they must not outlive its build step.
        SharedCompressor->OnStatus = nullptr;
        SharedCompressor->OnAborted = nullptr;
    }
}

}  // namespace

TBuildDeflateAhead::TBuildDeflateAhead(const std::vector<String>& Sources) {
    if (!SharedCompressor) return;
    // Asked before DeflateAhead is called, so that an object created while work ahead is already
    // going on does not end it for the one that started it.
    FEnds = !SharedCompressor->DeflatingAhead();
    SharedCompressor->DeflateAhead(Sources);
}

TBuildDeflateAhead::~TBuildDeflateAhead() {
    if (FEnds && SharedCompressor) SharedCompressor->EndDeflateAhead();
}

// ---------------------------------------------------------------------------
// Constructors
TCustomInstallFile::TCustomInstallFile(TComponent* AOwner, const String& Path) : TCustomInstallFile(AOwner) {
    // "C:\src\a.txt" becomes the folder "C:\src" and the file name "a.txt".
    SetIncludeFromDir(RemoveBackslash(ExtractFilePath(Path)));
    SetFileName(ExtractFileName(Path));
}

TCustomInstallFile::TCustomInstallFile(TComponent* AOwner, TInstallContainer* AContainer, const String& Path)
    : TCustomInstallFile(AOwner, Path) {
    // The container is attached last, when the folder and file name are already set.
    SetContainer(AContainer);
}

// ---------------------------------------------------------------------------
// File objects
void TCustomInstallFile::SetState(TInstallFileState Value) {
    // Assigning a state runs its operation to the end before returning, so the caller finds
    // ifsNone afterwards, also after an error. Values without an operation here merely reset the
    // state.
    try {
        switch (Value) {
        case ifsCompress: Compress(); break;
        case ifsInstall: Process(); break;
        case ifsCopying: Copy(); break;
        default: break;
        }
    } catch (...) {
        FState = ifsNone;
        throw;
    }
    FState = ifsNone;
}

void TCustomInstallFile::Compress() {
    FState = ifsCompress;
    // Runs on success, on an error and for an excluded file alike, so scOperationFinished does not
    // by itself mean that something was compressed.
    auto Finish = [this] {
        FState = ifsNone;
        DropSharedHandlers();
        Broadcast(this, scOperationFinished, nullptr);
    };
    RunThenFinish(
        [&] {
            try {
                if (OnBeforeCompress) OnBeforeCompress(this);
                Inform(FContainer, this, icBeforeCompress, this);
                const String A = GetArchivePath();
                // Checked before Include, so a blank archive is an error even for an excluded
                // file. The handlers above have run by now and may still have changed either
                // property.
                if (Trim(A).empty()) throw IECustomInstallFile(SBlankArchive, {FFileName});
                // Used as a silent jump to the EAbort handler below: nothing is compressed, no
                // after-event is sent, and a container goes on with its next helper.
                if (!FInclude) throw EAbort("");
                ForceFolderOf(A);
                // Logged before compression starts, so an archive is listed even when writing to
                // it then fails.
                if (BuildArchiveLog) BuildArchiveLog->Add(A);
                SharedCompressor->SetCompressedFile(A);
                SharedCompressor->OnAborted = [this](TObject* Sender) { Aborted(Sender); };
                SharedCompressor->OnStatus = [this](THnwlCompress* C, const TlzhFileStats& S) { RelayStatus(C, S); };
                // The list still holds the previous file's path; without clearing it, that file
                // would be processed again under this file's id.
                SharedCompressor->GetFilesToProcess()->Clear();
                SharedCompressor->GetFilesToProcess()->Add(SourcePath());
                SharedCompressor->Compress(FAddToArchive, FUniqueID);
                // Set only once the compressor has returned, and before the after-events: a
                // handler that aborts there does not undo the mark.
                FBuildMark = 2;
                FBuildArchive = A;
                if (OnAfterCompress) OnAfterCompress(this);
                Inform(FContainer, this, icAfterCompress, this);
            } catch (EAbort&) {
                // an excluded file, or a handler that stopped it silently
            }
        },
        Finish);
}

void TCustomInstallFile::Copy() {
    FState = ifsCopying;
    auto Finish = [this] {
        FState = ifsNone;
        DropSharedHandlers();
        Broadcast(this, scOperationFinished, nullptr);
    };
    RunThenFinish(
        [&] {
            try {
                if (OnBeforeCopy) OnBeforeCopy(this);
                Inform(FContainer, this, icBeforeCopy, this);
                // Here Include is checked before the destination, the reverse of Compress: an
                // excluded file with a blank destination is skipped without an error.
                if (!FInclude) throw EAbort("");
                const String Destination = GetDestination();
                if (Trim(Destination).empty()) throw IECustomInstallFile(SBlankDestination, {GetName()});
                ForceDirectories(Destination);
                SharedCompressor->OnAborted = [this](TObject* Sender) { Aborted(Sender); };
                SharedCompressor->OnStatus = [this](THnwlCompress* C, const TlzhFileStats& S) { RelayStatus(C, S); };
                SharedCompressor->CopyUncompressed(SourcePath(), DestPath());
                if (OnAfterCopy) OnAfterCopy(this);
                Inform(FContainer, this, icAfterCopy, this);
            } catch (EAbort&) {
            }
        },
        Finish);
}

// Opens the source with sharing allowed, so a file in use elsewhere can still be read. Date and
// size come from the handle, the version from the path after the handle is closed.
void TCustomInstallFile::ReadFileInfo() {
    const String Source = SourcePath();
    const THandle H = FileOpen(Source, fmOpenRead | fmShareDenyNone);
    if (H == InvalidFileHandle)
        throw IECustomInstallFile(
            "Could not open or find the following file when trying to read the Size, Date, and Version :%s", {Source});
    bool Image = false;
    try {
        const int32_t Age = FileGetDate(H);
        // A date that cannot be read (-1) is stored as 0.
        FDate = Age == -1 ? 0 : FileDateToDateTime(Age);
        // Only executable images (they all begin with "MZ") carry version
        // resources; the others need not be handed to the platform's reader.
        char Magic[2] = {0, 0};
        // A file shorter than two bytes fails the count test and is no image.
        Image = FileRead(H, Magic, 2) == 2 && Magic[0] == 'M' && Magic[1] == 'Z';
        const int64_t Size = FileSeek(H, 0, 2);
        // A failed seek counts as size 0; otherwise the low 32 bits of the size are kept.
        FSize = Size < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(Size));
    } catch (...) {
        FileClose(H);
        throw;
    }
    FileClose(H);
    SetVersion(FileVersionOf(Source, Image));
}

void TCustomInstallFile::ReadInfoFromArchive() {
    // While an install runs, one successful read is enough; at other times the header is read
    // again on each call.
    if (IsInstallRunning() && FInfoRead) return;
    const TDistributeType Distribution = ::GetDistributeType();
    String A;
    // Picks the archive by distribution: the regular archive path for traditional files, else the
    // file's own local archive if it needs one and has it, else its container's. When the
    // container's archive is not available yet, the method returns with the old values kept.
    if (Distribution == dtTraditional || (Distribution == dtTraditionalNet && !FNet)) {
        A = GetArchivePath();
    } else if (NeedsOwnArchive() && IsArchiveAvailable()) {
        A = LocalArchiveOf(this);
    } else if (auto* FC = dynamic_cast<TFileContainer*>(FContainer)) {
        if (!FC->IsArchiveAvailable()) return;
        A = LocalArchiveOf(FC);
    } else {
        throw IECustomInstallFile(
            "%s cannot perform ReadInfoFromArchive because either no container is assigned or the container is not "
            "TFileContainer",
            {GetName()});
    }

    if (Trim(A).empty()) throw IECustomInstallFile(SBlankArchive, {FFileName});
    THnwlCompress* K = SharedCompressor;
    TObjectPtr<THnwlCompress> Own;
    // The shared component is used only when it is to read the current install's own archive; for
    // another one a private component is created, which leaves the shared one's archive unchanged.
    if (!K || !CurrentInstall || !SameText(CurrentInstall->GetArchivePath(), A)) {
        Own.reset(New<THnwlCompress>(nullptr));
        K = Own.get();
    }
    K->SetCompressedFile(A);
    const int Index = K->GetIndexFromID(FUniqueID);
    // FInfoRead stays unset here, so a later call tries again.
    if (Index < 0) return;   // no entry carries this file's id
    TlzhFileStats Stats;
    K->GetFileStats(Index, Stats);
    FCompressedSize = Stats.Header.CompressedSize;
    FDate = Stats.Header.FileDate;
    FSize = Stats.Header.FileSize;
    SetVersion(ArchiveLayout::HeaderVersion(Stats.Header));
    FInfoRead = true;
}

void TCustomInstallFile::WriteFileListRecord(TCustomInstallFile* File, TStream& Stream) {
    // Fixed layout of 80 bytes: size at 0, date at 8, name at 16, version at 56. Zero filling
    // clears the gap at 4 to 7 and ends the texts: 39 characters of name reach byte 54, leaving 55
    // as zero, and 20 of version reach 75, leaving 76 to 79.
    uint8_t Record[80] = {};
    const int32_t Size = File->GetSize();
    std::memcpy(Record + 0, &Size, 4);
    const double Date = File->GetDate();
    std::memcpy(Record + 8, &Date, 8);
    const String Name = File->GetName().substr(0, 39);
    std::memcpy(Record + 16, Name.data(), Name.size());
    const String Version = File->GetVersion().substr(0, 20);
    std::memcpy(Record + 56, Version.data(), Version.size());
    Stream.WriteBuffer(Record, sizeof(Record));
}

// ---------------------------------------------------------------------------
// File containers
void TFileContainer::AddBuildSources(TCompressOptions Options, std::vector<String>& Sources) const {
    // As Compress goes: each helper in turn, a file compressing itself and a
    // container its own files, both only when included or built anyway.
    const bool All = Options.Contains(coIncludeExcluded);
    // Keep this order and the Include test in step with Compress, since the list foretells which
    // sources it will ask for.
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H)) {
            if (F->GetInclude() || All) Sources.push_back(F->SourcePath());
        } else if (auto* C = dynamic_cast<const TFileContainer*>(H)) {
            if (C->GetInclude() || All) C->AddBuildSources(Options, Sources);
        }
}

void TFileContainer::CopyFiles() {
    FState = ifsCopying;
    auto Finish = [this] {
        FState = ifsNone;
        Broadcast(this, scOperationFinished, nullptr);
    };
    RunThenFinish(
        [&] {
            if (OnBeforeProcess) OnBeforeProcess(this);
            if (FInclude) {
                Inform(FContainer, this, icContainerBegin, this);
                ReadFileInfo();
                FProgressTotal = TreeSize(false);
                FBytesDone = 0;
                const int Count = HelperCount();
                // Files of this container go first, subcontainers in a second pass. Count is fixed
                // at the start, so helpers that a handler adds meanwhile are not visited, and the
                // second test keeps the index valid when some are removed.
                for (int I = 0; I < Count && I < HelperCount(); ++I)
                    if (auto* F = dynamic_cast<TCustomInstallFile*>(FHelpers[static_cast<size_t>(I)])) F->Copy();
                for (int I = 0; I < Count && I < HelperCount(); ++I)
                    if (auto* C = dynamic_cast<TFileContainer*>(FHelpers[static_cast<size_t>(I)])) C->CopyFiles();
                if (OnAfterProcess) OnAfterProcess(this);
                Inform(FContainer, this, icContainerEnd, this);
            }
        },
        Finish);
}

void TFileContainer::Compress(TCompressOptions Options) {
    if (Options.Contains(coForceNetFilesLocal) && Options.Contains(coForceFilesNet))
        throw IEFileContainer("Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
    FState = ifsCompress;
    auto Finish = [this] {
        FState = ifsNone;
        Broadcast(this, scOperationFinished, nullptr);
    };
    // The stage may still hold this very archive open, so it is closed before the deletion. A
    // missing file is fine; one that cannot be deleted stops the build.
    auto DeleteArchive = [this](const String& Path) {
        if (Trim(Path).empty() || !FileExists(Path)) return;
        if (SharedCompressor) SharedCompressor->CloseHeldArchive();
        if (!DeleteFile(Path)) throw IEFileContainer("%s cannot delete the archive file %s", {GetName(), Path});
    };
    // Declared outside RunThenFinish, so the stage lasts until Finish has run and ends on an
    // exception as well.
    TBuildStage Stage;
    RunThenFinish(
        [&] {
            if (OnBeforeProcess) OnBeforeProcess(this);
            if (FInclude) {
                Inform(FContainer, this, icContainerBegin, this);
                // Comes after the begin events, so changes their handlers make to the helpers are
                // reflected in the list of sources.
                Stage.Begin(this, Options);
                ReadFileInfo();
                FProgressTotal = TreeSize(Options.Contains(coIncludeExcluded));
                FBytesDone = 0;
                const String Folder = RemoveBackslash(ExtractFilePath(GetArchivePath()));
                try {
                    FLocalArchivePath = Folder + "\\" + NetRootFolder() + "\\" + GetName() + ".1";
                } catch (IEFileRel_NoNetLocation&) {
                    // Without a net location the net archive has no path. That is tolerable only
                    // when net files are forced into the local archives.
                    if (!Options.Contains(coForceNetFilesLocal)) throw;
                }
                if (FAddToArchive == lzcOverwrite) DeleteArchive(ChangeFileExt(GetArchivePath(), ".1"));
                // Net files are added to this archive with lzcOnlyAdd, so one left by an earlier
                // build has to go first or its entries would remain.
                if (HasNetFiles() || (Options.Contains(coForceFilesNet) && FileCount() > 0)) DeleteArchive(FLocalArchivePath);

                const int Count = HelperCount();
                for (int I = 0; I < Count && I < HelperCount(); ++I) {
                    auto* Obj = dynamic_cast<TFileRelated*>(FHelpers[static_cast<size_t>(I)]);
                    if (!Obj) continue;
                    auto* File = dynamic_cast<TCustomInstallFile*>(Obj);
                    // True for files only; a subcontainer takes one of the branches below and
                    // decides about its own files when its Compress runs.
                    const bool NetFile = File && !Options.Contains(coForceNetFilesLocal) &&
                                         (File->GetNet() || Options.Contains(coForceFilesNet));
                    TSavedArchive Saved(Obj);
                    try {
                        if (!Obj->GetInclude() && Options.Contains(coIncludeExcluded)) Obj->SetInclude(true);
                        TCustomPathSpecifier* Type = Obj->GetArchiveFileType();
                        if (NetFile) {
                            if (File->GetNetLocation() || File->NeedsOwnArchive()) {
                                // With the archive in "C:\out", net root "pub" and a file named
                                // Help, this gives "C:\out\pub\Help.1".
                                const String Own = Folder + "\\" + File->NetRootFolder() + "\\" + File->GetName() + ".1";
                                SetBuildArchive(File, File->GetNetLocation() ? lzcOverwrite : lzcOnlyAdd, Own);
                            } else {
                                SetBuildArchive(File, lzcOnlyAdd, FLocalArchivePath);
                            }
                            // Not among the saved settings, so the mark outlasts the build.
                            File->FNetMark = 1;
                        } else if (Options.Contains(coNoArchive)) {
                            SetBuildArchive(Obj, lzcOnlyAdd, "");
                        } else if (dynamic_cast<TpsContainerArchiveFile*>(Type)) {
                            // Path and specifier stay as they are; only the command changes, so
                            // that each file adds to the common archive rather than replacing what
                            // earlier ones wrote.
                            Obj->SetAddToArchive(lzcOnlyAdd);
                        } else if (dynamic_cast<TpsInstallSource*>(Type)) {
                            // Base has no trailing backslash and none is inserted: "C:\out" and
                            // "\a.1" give "C:\out\a.1".
                            const String Base =
                                RemoveBackslash(ExtractFilePath(CurrentInstall ? CurrentInstall->GetArchivePath() : GetArchivePath()));
                            SetBuildArchive(Obj, lzcOverwrite, Base + Obj->GetArchiveFile());
                        } else if (Options.Contains(coRelocateArchives)) {
                            // Read from the helper before SetBuildArchive changes the settings
                            // that the path comes from.
                            const String Relocated = Folder + TextAfterColon(Obj->GetArchivePath());
                            SetBuildArchive(Obj, lzcOverwrite, Relocated);
                        }
                        if (auto* C = dynamic_cast<TFileContainer*>(Obj))
                            C->Compress(Options);
                        else if (File)
                            File->Compress();
                    } catch (...) {
                        Saved.Restore();
                        throw;
                    }
                    // Must come before the next helper, so that the redirected archive and forced
                    // Include last only for this one's build.
                    Saved.Restore();
                }
                if (OnAfterProcess) OnAfterProcess(this);
                Inform(FContainer, this, icContainerEnd, this);
            }
        },
        Finish);
}
