#include "model/IniBrowser.h"

#include <algorithm>
#include <limits>

#include "model/GetPathFromReg.h"
#include "model/LayoutDamage.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/files/RecordFile.h>

namespace kolvex {

namespace {

using kx::files::EOpenMode;
using kx::files::RecordFile;

constexpr int32_t kDirectoryRecord = IniBrowser::kDirectoryRecord;
constexpr int32_t kEntries = TLayoutRecord::kEntries;

// Record files of layout records; reads and writes always move one whole record.
RecordFile OpenLayoutFile(const std::string& p_sPath, EOpenMode p_eMode) {
    return {p_sPath, TLayoutRecord::kSize, p_eMode, IniBrowser::kLastLayoutRecord};
}

// A run-time error whose description names the file and what is wrong with it.
[[noreturn]] void RaiseInFile(int32_t p_nNumber, const std::string& p_sFile, const std::string& p_sWhat) {
    kx::RaiseRunTime(p_nNumber, kx::RunTimeErrorText(p_nNumber) + ": '" + p_sFile + "': " + p_sWhat);
}

[[noreturn]] void Raise(const TLayoutDamage& p_oDamage, const std::string& p_sFile) {
    RaiseInFile(p_oDamage.nError, p_sFile, p_oDamage.sMessage);
}

// A record wholly past the file's end reads as zero bytes, as the format says; one the end
// cuts short (a write that a full disk stopped) is damage: its missing part would read as
// zero bytes and load as something nobody saved.
TLayoutRecord ReadRecord(const RecordFile& p_oFile, int32_t p_nRecord, int32_t p_nKey) {
    TLayoutRecord record;
    if (auto damage = LayoutDamage::OfRead(p_nRecord, p_nKey, p_oFile.Read(p_nRecord, record.Bytes()))) {
        Raise(*damage, p_oFile.Path());
    }
    return record;
}

TLayoutRecord ReadDirectory(const RecordFile& p_oFile) {
    return ReadRecord(p_oFile, kDirectoryRecord, 0);
}

// The directory as read, with its damage; each operation raises the first damage in its way.
struct CheckedDirectory {
    explicit CheckedDirectory(const TLayoutRecord& p_oDirectory)
        : oRecord(p_oDirectory), aDamage(LayoutDamage::OfDirectory(p_oDirectory)) {}

    void RaiseFirst(const std::string& p_sFile, bool (*p_fnInTheWay)(const TLayoutDamage&, int32_t),
                    int32_t p_nEntry = -1) const {
        for (const TLayoutDamage& d : aDamage) {
            if (p_fnInTheWay(d, p_nEntry)) {
                Raise(d, p_sFile);
            }
        }
    }

    const TLayoutRecord& oRecord;
    std::vector<TLayoutDamage> aDamage;
};

bool IsCount(const TLayoutDamage& p_oDamage, int32_t) {
    return p_oDamage.eWhat == EDamage::edDirectoryCount;
}
bool IsNegativeCount(const TLayoutDamage& p_oDamage, int32_t) {
    return IsCount(p_oDamage, -1) && p_oDamage.nCount < 0;
}
// The found entry's record: outside the layout records, or named by another entry too.
bool IsOfEntry(const TLayoutDamage& p_oDamage, int32_t p_nEntry) {
    return !IsCount(p_oDamage, -1) && (p_oDamage.nEntry == p_nEntry || p_oDamage.nOther == p_nEntry);
}
// Before a record is allocated: the new record follows the highest one named, so one damaged
// entry would send the layout anywhere in the file, or onto the directory. A negative record
// number is no higher than the others and does no harm there.
bool IsInTheAllocation(const TLayoutDamage& p_oDamage, int32_t) {
    return IsCount(p_oDamage, -1) || (p_oDamage.eWhat == EDamage::edEntryRecord && p_oDamage.nRecord > 0);
}

// The record a found entry names, checked: 0 (no layout), or a layout record of its own.
int32_t RecordOfEntry(const CheckedDirectory& p_oDirectory, int32_t p_nEntry, const std::string& p_sFile) {
    if (p_oDirectory.oRecord.Position(p_nEntry) == 0) {
        return 0;
    }
    p_oDirectory.RaiseFirst(p_sFile, IsOfEntry, p_nEntry);
    return p_oDirectory.oRecord.Position(p_nEntry);
}

// The entry of the first directory entry holding the key. A negative count fails at once;
// one above 51 fails where the search reaches entry 51, as the accessors would.
std::optional<int32_t> FindEntry(const CheckedDirectory& p_oDirectory, int32_t p_nKey, const std::string& p_sFile) {
    p_oDirectory.RaiseFirst(p_sFile, IsNegativeCount);
    const TLayoutRecord& directory = p_oDirectory.oRecord;
    for (int32_t i = 0; i < std::min(directory.Count(), kEntries); ++i) {
        if (directory.Index(i) == p_nKey) {
            return i;
        }
    }
    p_oDirectory.RaiseFirst(p_sFile, IsCount);
    return std::nullopt;
}

int32_t PlusOne(int32_t p_nValue) {
    if (p_nValue == std::numeric_limits<int32_t>::max()) {
        kx::RaiseRunTime(kx::rteOverflow);
    }
    return p_nValue + 1;
}

// Writing a record past a layout that the file's end cuts short would fill the layout's
// missing part with zero bytes, and the damage would then load silently: such a save fails
// before anything is written. Writing the cut record itself makes it whole again.
void CheckNoLayoutCutBefore(const RecordFile& p_oFile, const TLayoutRecord& p_oDirectory, int32_t p_nTarget) {
    const uint64_t length = p_oFile.Length();
    if (length % TLayoutRecord::kSize == 0) {
        return;
    }
    const auto cut = static_cast<int64_t>(length / TLayoutRecord::kSize) + 1;
    if (p_nTarget <= cut) {
        return;
    }
    for (int32_t i = 0; i < std::min(p_oDirectory.Count(), kEntries); ++i) {
        if (p_oDirectory.Position(i) == cut) {
            ReadRecord(p_oFile, static_cast<int32_t>(cut), p_oDirectory.Index(i));
        }
    }
}

// A new layout goes into the record after the highest one the directory names; the first
// layout of a file into record 2. Every entry is checked first.
int32_t AllocateRecord(const RecordFile& p_oFile, const TLayoutRecord& p_oDirectory) {
    CheckedDirectory(p_oDirectory).RaiseFirst(p_oFile.Path(), IsInTheAllocation);
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Position(i));
    }
    const int32_t record = PlusOne(highest == 0 ? 1 : highest);
    if (record > IniBrowser::kLastLayoutRecord && p_oDirectory.Count() < kEntries) {
        // Fewer than 51 layouts, the last in record 52: the file has no record left for one.
        // (A full directory refuses the new entry as such.)
        RaiseInFile(kx::rteBadRecordNumber, p_oFile.Path(),
                    "a new layout would go into record " + std::to_string(record) +
                        ", past record 52, the last a layout file has");
    }
    CheckNoLayoutCutBefore(p_oFile, p_oDirectory, record);
    return record;
}

int32_t NextKey(const TLayoutRecord& p_oDirectory) {
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Index(i));
    }
    return PlusOne(highest);
}

// Appends an entry at index Count; a directory holding 51 entries has no room left.
void AppendEntry(TLayoutRecord& p_oDirectory, int32_t p_nKey, int32_t p_nRecord, const std::string& p_sFile) {
    int32_t at = p_oDirectory.Count();
    if (at >= kEntries) {
        RaiseInFile(kx::rteSubscript, p_sFile, "the file holds 51 layouts, the most a layout file holds");
    }
    p_oDirectory.SetIndex(at, p_nKey);
    p_oDirectory.SetPosition(at, p_nRecord);
    p_oDirectory.SetCount(at + 1);
}

std::string_view TrimSpaces(std::string_view p_s) {
    const size_t first = p_s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return p_s.substr(first, p_s.find_last_not_of(' ') - first + 1);
}

// A stored text without its leading and trailing spaces. Where the code page keeps byte 32
// as the space (every code page in use) the bytes are trimmed before decoding, which spares
// decoding the padding.
std::string DecodeTrimmed(const kx::AnsiCodec& p_oCodec, bool p_bAsciiSpace, std::string_view p_sBytes) {
    if (p_bAsciiSpace) {
        return p_oCodec.Decode(TrimSpaces(p_sBytes));
    }
    return std::string(TrimSpaces(p_oCodec.Decode(p_sBytes)));
}

} // namespace

std::string IniBrowser::FileNameOf(const std::string& p_sFileName, bool p_bPathFromReg) {
    return p_bPathFromReg ? GetPathFromReg(p_sFileName) : p_sFileName;
}

std::string IniBrowser::TextFromField(std::string_view p_sBytes) {
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    return DecodeTrimmed(codec, codec.Decode(" ") == " ", p_sBytes);
}

std::shared_ptr<LColumns> IniBrowser::ColumnsFromRecord(const TLayoutRecord& p_oRecord) {
    if (std::optional<TLayoutDamage> damage = LayoutDamage::OfLayout(p_oRecord, 0, 0)) {
        kx::RaiseRunTime(damage->nError, kx::RunTimeErrorText(damage->nError) + ": " + damage->sMessage);
    }
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    const bool asciiSpace = codec.Decode(" ") == " ";
    auto columns = std::make_shared<LColumns>();
    if (p_oRecord.Count() == 0) {
        return columns;
    }
    columns->Reserve(static_cast<size_t>(p_oRecord.Count()));
    for (int32_t i = 0; i < p_oRecord.Count(); ++i) {
        auto col = std::make_shared<LColumn>();
        col->SetPosition(p_oRecord.Position(i));
        col->SetVisible(p_oRecord.Visible(i));
        col->SetWidth(p_oRecord.Width(i));
        col->SetText(DecodeTrimmed(codec, asciiSpace, p_oRecord.Text(i)));
        col->SetKey(DecodeTrimmed(codec, asciiSpace, p_oRecord.Key(i)));
        col->SetTag(DecodeTrimmed(codec, asciiSpace, p_oRecord.Tag(i)));
        col->SetIndex(p_oRecord.Index(i));
        columns->Append(std::move(col)); // a repeated key is refused and the column dropped
    }
    return columns;
}

std::shared_ptr<LColumns> IniBrowser::LoadInfo(const std::string& p_sFileName, const int32_t& p_nRecordKey,
                                               const bool& p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty() || p_nRecordKey <= 0) {
        return nullptr;
    }
    TLayoutRecord layout;
    {
        std::optional<RecordFile> opened =
            RecordFile::OpenIfExists(fileName, TLayoutRecord::kSize, kLastLayoutRecord);
        if (!opened) {
            return nullptr; // no such file
        }
        RecordFile& file = *opened;
        const TLayoutRecord directory = ReadDirectory(file);
        const CheckedDirectory checked(directory);
        std::optional<int32_t> entry = FindEntry(checked, p_nRecordKey, fileName);
        const int32_t record = entry ? RecordOfEntry(checked, *entry, fileName) : 0;
        if (record == 0) {
            return nullptr;
        }
        layout = ReadRecord(file, record, p_nRecordKey);
        if (std::optional<TLayoutDamage> damage = LayoutDamage::OfLayout(layout, record, p_nRecordKey)) {
            Raise(*damage, fileName);
        }
        file.Close();
    }
    return ColumnsFromRecord(layout);
}

int32_t IniBrowser::SaveInfo(const std::string& p_sFileName, int32_t& p_nFileKey,
                             const std::shared_ptr<LColumns>& p_oColumns, const bool& p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty()) {
        return 0;
    }
    // Checked before the file is touched, so that a misuse leaves no directory entry behind.
    if (!p_oColumns) {
        kx::RaiseRunTime(kx::rteObjectNotSet);
    }
    // The whole record is built before the file is touched: a layout that no record can
    // hold (52 columns) leaves no directory entry behind, and the caller's key as it was.
    TLayoutRecord layout = RecordFromColumns(*p_oColumns);
    // The directory is read, extended and written back under one exclusive lock, together
    // with the layout record, so concurrent savers never lose each other's entries; the file
    // takes both records at the close or neither, so a fresh key never names a missing layout.
    RecordFile file = OpenLayoutFile(fileName, EOpenMode::omReadWrite);
    if (p_nFileKey == 0) {
        CreateFileKey(file, p_nFileKey);
    }
    int32_t key = p_nFileKey;
    TLayoutRecord directory = ReadDirectory(file);
    const std::optional<int32_t> entry = FindEntry(CheckedDirectory(directory), key, fileName);
    int32_t target = 0;
    if (entry) {
        target = RecordOfEntry(CheckedDirectory(directory), *entry, fileName);
        CheckNoLayoutCutBefore(file, directory, target);
    } else {
        target = AllocateRecord(file, directory);
        AppendEntry(directory, key, target, fileName);
        file.Write(kDirectoryRecord, directory.Bytes());
    }
    if (target == 0) {
        file.Close();
        return 0;
    }
    file.Write(target, layout.Bytes());
    file.Close();
    return key;
}

bool IniBrowser::ResetInfo(const std::string& p_sFileName, int32_t p_nFileKey, bool p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty() || p_nFileKey <= 0) {
        return false;
    }
    if (std::optional<RecordFile> probe =
            RecordFile::OpenIfExists(fileName, TLayoutRecord::kSize, kLastLayoutRecord)) {
        probe->Close();
    } else {
        return false; // no file: nothing to reset, and none is made
    }
    RecordFile file = OpenLayoutFile(fileName, EOpenMode::omReadWrite);
    const TLayoutRecord directory = ReadDirectory(file);
    const CheckedDirectory checked(directory);
    std::optional<int32_t> entry = FindEntry(checked, p_nFileKey, fileName);
    const int32_t target = entry ? RecordOfEntry(checked, *entry, fileName) : 0;
    if (target == 0) {
        file.Close();
        return false;
    }
    CheckNoLayoutCutBefore(file, directory, target);
    // What a save of no columns writes: an empty layout loads as none.
    file.Write(target, RecordFromColumns(LColumns()).Bytes());
    file.Close();
    return true;
}

TLayoutRecord IniBrowser::RecordFromColumns(const LColumns& p_oColumns) {
    if (p_oColumns.Count() > kEntries) {
        kx::RaiseRunTime(kx::rteSubscript, kx::RunTimeErrorText(kx::rteSubscript) +
                                               ": a layout holds at most 51 columns, not " +
                                               std::to_string(p_oColumns.Count()));
    }
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    TLayoutRecord layout;
    int32_t j = 0;
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        codec.EncodeFixedInto(col->Key(), layout.KeyField(j));
        codec.EncodeFixedInto(col->Text(), layout.TextField(j));
        codec.EncodeFixedInto(col->Tag(), layout.TagField(j));
        layout.SetVisible(j, col->Visible());
        layout.SetWidth(j, col->Width());
        layout.SetIndex(j, col->Index());
        layout.SetPosition(j, col->Position());
        ++j;
    }
    layout.SetCount(j);
    return layout;
}

void IniBrowser::CreateFileKey(kx::files::RecordFile& p_oFile, int32_t& p_nFileKey) {
    TLayoutRecord directory = ReadDirectory(p_oFile);
    int32_t record = AllocateRecord(p_oFile, directory);
    int32_t key = NextKey(directory);
    AppendEntry(directory, key, record, p_oFile.Path());
    p_oFile.Write(kDirectoryRecord, directory.Bytes());
    p_nFileKey = key;
}

const kx::MemberTable& IniBrowser::ClassMembers() {
    using B = kx::Bind<IniBrowser>;
    // Optional trailing PathFromReg; an omitted or empty one is false.
    auto pathFromReg = [](kx::Args a, size_t p_nAt) {
        return a.size() > p_nAt && !a[p_nAt].IsEmpty() && a[p_nAt].ToBool() != 0;
    };
    static const kx::MemberTable table{
        B::Method("LoadInfo",
                  [pathFromReg](IniBrowser& self, kx::Args a) -> kx::Variant {
                      if (a.size() < 2 || a.size() > 3) {
                          kx::RaiseRunTime(kx::rteWrongArguments);
                      }
                      return kx::Variant(self.LoadInfo(a[0].ToString(), a[1].ToLong(), pathFromReg(a, 2)));
                  })
            .Params("(p_sFileName As String, p_nRecordKey As Long, [p_bPathFromReg As Boolean = False]) As "
                    "LColumns")
            .Help("Loads the column layout saved under a key; Nothing when there is none."),
        B::Method("SaveInfo",
                  [pathFromReg](IniBrowser& self, kx::Args a) -> kx::Variant {
                      if (a.size() < 3 || a.size() > 4) {
                          kx::RaiseRunTime(kx::rteWrongArguments);
                      }
                      int32_t key = a[1].ToLong();
                      int32_t given = key;
                      auto writeBack = [&] {
                          if (key != given) {
                              a[1] = kx::Variant(key); // by reference: the fresh key reaches the caller
                          }
                      };
                      try {
                          int32_t stored = self.SaveInfo(a[0].ToString(), key, a[2].ToObjectOf<LColumns>(),
                                                         pathFromReg(a, 3));
                          writeBack();
                          return kx::Variant(stored);
                      } catch (...) {
                          writeBack();
                          throw;
                      }
                  })
            .Params("(p_sFileName As String, p_nFileKey As Long, p_oColumns As LColumns, "
                    "[p_bPathFromReg As Boolean = False]) As Long")
            .Help(
                "Saves a column layout under a key (0: a fresh key) and returns the key it was saved under."),
    };
    return table;
}

} // namespace kolvex
