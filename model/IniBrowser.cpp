#include "model/IniBrowser.h"

#include <algorithm>
#include <limits>

#include "model/GetPathFromReg.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/CodePage.h"
#include "platform/files/FileExists.h"
#include "platform/files/RecordFile.h"

namespace kolvex {

namespace {

using kx::files::EOpenMode;
using kx::files::RecordFile;

constexpr int32_t kDirectoryRecord = 1;

// Record files of layout records; reads and writes always move one whole record.
RecordFile OpenLayoutFile(const std::string& p_sPath, EOpenMode p_eMode) {
    return {p_sPath, TLayoutRecord::kSize, p_eMode};
}

TLayoutRecord ReadRecord(const RecordFile& p_oFile, int32_t p_nRecord) {
    TLayoutRecord record;
    p_oFile.Read(p_nRecord, record.Bytes());
    return record;
}

// The entry of the first directory entry holding the key; a damaged count above 51 fails
// with 9 once the search reaches entry 51.
std::optional<int32_t> FindEntry(const TLayoutRecord& p_oDirectory, int32_t p_nKey) {
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        if (p_oDirectory.Index(i) == p_nKey) {
            return i;
        }
    }
    return std::nullopt;
}

int32_t PlusOne(int32_t p_nValue) {
    if (p_nValue == std::numeric_limits<int32_t>::max()) {
        kx::RaiseRunTime(kx::rteOverflow);
    }
    return p_nValue + 1;
}

// A new layout goes into the record after the highest one the directory names; the first
// layout of a file into record 2.
int32_t NextRecordNumber(const TLayoutRecord& p_oDirectory) {
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Position(i));
    }
    return PlusOne(highest == 0 ? 1 : highest);
}

int32_t NextKey(const TLayoutRecord& p_oDirectory) {
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Index(i));
    }
    return PlusOne(highest);
}

// Appends an entry at index Count; with 51 entries in use that is entry 51 and fails with 9.
void AppendEntry(TLayoutRecord& p_oDirectory, int32_t p_nKey, int32_t p_nRecord) {
    int32_t at = p_oDirectory.Count();
    p_oDirectory.SetIndex(at, p_nKey);
    p_oDirectory.SetPosition(at, p_nRecord);
    p_oDirectory.SetCount(at + 1);
}

std::string_view TrimSpaces(std::string_view p_s) {
    size_t first = p_s.find_first_not_of(' ');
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

std::shared_ptr<LColumns> IniBrowser::ColumnsFromRecord(const TLayoutRecord& p_oRecord) {
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    const bool asciiSpace = codec.Decode(" ") == " ";
    auto columns = std::make_shared<LColumns>();
    for (int32_t i = 0; i < p_oRecord.Count(); ++i) {
        auto col = std::make_shared<LColumn>();
        col->SetPosition(p_oRecord.Position(i));
        col->SetVisible(p_oRecord.Visible(i));
        col->SetWidth(p_oRecord.Width(i));
        col->SetText(DecodeTrimmed(codec, asciiSpace, p_oRecord.Text(i)));
        col->SetKey(DecodeTrimmed(codec, asciiSpace, p_oRecord.Key(i)));
        col->SetTag(DecodeTrimmed(codec, asciiSpace, p_oRecord.Tag(i)));
        col->SetIndex(p_oRecord.Index(i));
        columns->Add(col); // a repeated key is refused and the column dropped
    }
    return columns;
}

std::shared_ptr<LColumns> IniBrowser::LoadInfo(const std::string& p_sFileName, const int32_t& p_nRecordKey,
                                               const bool& p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty() || !kx::files::FileExists(fileName) || p_nRecordKey <= 0) {
        return nullptr;
    }
    TLayoutRecord layout;
    {
        RecordFile file = OpenLayoutFile(fileName, EOpenMode::omRead);
        TLayoutRecord directory = ReadRecord(file, kDirectoryRecord);
        std::optional<int32_t> entry = FindEntry(directory, p_nRecordKey);
        if (!entry || directory.Position(*entry) == 0) {
            return nullptr;
        }
        layout = ReadRecord(file, directory.Position(*entry));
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
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    if (p_nFileKey == 0) {
        CreateFileKey(fileName, p_nFileKey);
    }
    int32_t key = p_nFileKey;

    // The directory is read, extended and written back under one exclusive lock, together
    // with the layout record, so concurrent savers never lose each other's entries.
    RecordFile file = OpenLayoutFile(fileName, EOpenMode::omReadWrite);
    TLayoutRecord directory = ReadRecord(file, kDirectoryRecord);
    int32_t target = 0;
    if (std::optional<int32_t> entry = FindEntry(directory, key)) {
        target = directory.Position(*entry);
    } else {
        target = NextRecordNumber(directory);
        AppendEntry(directory, key, target);
        file.Write(kDirectoryRecord, directory.Bytes());
    }
    if (target == 0) {
        file.Close();
        return 0;
    }

    TLayoutRecord layout;
    int32_t j = 0;
    for (const std::shared_ptr<LColumn>& col : *p_oColumns) {
        codec.EncodeFixedInto(col->Key(), layout.KeyField(j)); // 9 at the 52nd column
        codec.EncodeFixedInto(col->Text(), layout.TextField(j));
        codec.EncodeFixedInto(col->Tag(), layout.TagField(j));
        layout.SetVisible(j, col->Visible());
        layout.SetWidth(j, col->Width());
        layout.SetIndex(j, col->Index());
        layout.SetPosition(j, col->Position());
        ++j;
    }
    layout.SetCount(j);
    file.Write(target, layout.Bytes());
    file.Close();
    return key;
}

void IniBrowser::CreateFileKey(const std::string& p_sFileName, int32_t& p_nFileKey) {
    RecordFile file = OpenLayoutFile(p_sFileName, EOpenMode::omReadWrite);
    TLayoutRecord directory = ReadRecord(file, kDirectoryRecord);
    int32_t record = NextRecordNumber(directory);
    int32_t key = NextKey(directory);
    AppendEntry(directory, key, record);
    file.Write(kDirectoryRecord, directory.Bytes());
    file.Close();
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
