#pragma once

// Every setting of the settings block, one row each: the name as the file writes it (the
// viewer's store matches it in any letter case, the tool writes it lower-case), its type in the
// block, the least viewer format version (format_version.h) that understands it, the tool's
// option that writes it, how inspect shows it and the publisher's form field. The row is where
// the name is written: the viewer, the tool and the publisher read names from here.
//
// A setting is added by a row here and by the code that acts on it. A plain option (a text the
// publisher gives, written as it is) needs nothing else: the tool declares it, checks it and
// writes it, inspect lists it and the publisher's form asks for it, remembers it and fills it
// from a branded file, all from the row.

#include <array>
#include <cstdint>
#include <string_view>

namespace zarqenta {

// A setting's value type in the block (settings_block.h).
enum class SettingType : std::uint8_t { kInt16, kInt32, kDate, kText, kBoolean };

// What a viewer older than the row's version does with a file that carries the setting.
enum class WhenOlder : std::uint8_t {
  kIgnores,  // it reads the file as if the setting were not there, harmlessly
  kRefuses,  // it must not open the file: the tool writes MinimumViewer for it
};

// How the tool's option for the setting is declared.
enum class OptionKind : std::uint8_t {
  kNone,   // no option: the tool writes it from what it finds (regions, digests, defaults)
  kPlain,  // OPTION TEXT, written as given under the row's name: declared from the row
  kCode,   // an option of its own (files, passwords, keys, several settings at once), declared
           // and written by the tool's code (tools/brand/main.cpp, build.cpp) under `option`
};

// What a plain option's text must be.
enum class TextRule : std::uint8_t {
  kAny,
  kPlainFileName,  // base/file_name.h, and not empty
};

// How inspect shows the value.
enum class Shown : std::uint8_t { kValue, kHidden };

struct SettingRow {
  std::string_view name;
  SettingType type;
  std::int32_t since;  // the least viewer format version that understands it
  WhenOlder older = WhenOlder::kIgnores;
  OptionKind optionKind = OptionKind::kNone;
  std::string_view option = {};     // the tool's option, "--caption"; empty for kNone
  std::string_view valueName = {};  // a plain option's value in the help, "TEXT"
  std::string_view help = {};       // a plain option's help line
  TextRule rule = TextRule::kAny;
  Shown shown = Shown::kValue;
  // A plain option's field on the publisher's form: its label ('&' before the letter that
  // takes the keyboard to it, when it has one), the key it is remembered by (also the field's
  // name) and what an empty field gives. Empty: not on the form.
  std::string_view formLabel = {};
  std::string_view formKey = {};
  std::string_view formHint = {};

  // A row stands for its name wherever a name is read.
  constexpr operator std::string_view() const { return name; }
};

// The settings by what they are for; kSettingRows lists them all.
namespace setting {
inline constexpr SettingRow kProtected{"Protected", SettingType::kInt16, 1};
inline constexpr SettingRow kPassword{.name = "Password",
                                      .type = SettingType::kText,
                                      .since = 1,
                                      .optionKind = OptionKind::kCode,
                                      .option = "--password-file",
                                      .shown = Shown::kHidden};
inline constexpr SettingRow kCaption{.name = "FormCaption",
                                     .type = SettingType::kText,
                                     .since = 1,
                                     .optionKind = OptionKind::kPlain,
                                     .option = "--caption",
                                     .valueName = "TEXT",
                                     .help = "Window caption (default: the document's name)",
                                     .formLabel = "&Caption",
                                     .formKey = "caption",
                                     .formHint = "the document's file name"};
// The document window's caption when set; FormCaption otherwise, as viewers before it show.
inline constexpr SettingRow kDocumentTitle{
    .name = "DocumentTitle",
    .type = SettingType::kText,
    .since = 5,
    .optionKind = OptionKind::kPlain,
    .option = "--title",
    .valueName = "TEXT",
    .help =
        "The document window's caption (default: the window caption; needs a viewer of "
        "format 5 or later, an older one shows the window caption)",
    .formLabel = "Document window caption",
    .formKey = "title",
    .formHint = "the window caption"};
inline constexpr SettingRow kSplash{.name = "Splashscreen",
                                    .type = SettingType::kBoolean,
                                    .since = 1,
                                    .optionKind = OptionKind::kCode,
                                    .option = "--splash"};
inline constexpr SettingRow kSplashAddress{.name = "SplashURL",
                                           .type = SettingType::kText,
                                           .since = 1,
                                           .optionKind = OptionKind::kCode,
                                           .option = "--splash"};
inline constexpr SettingRow kSplashWidth{.name = "SplashWidth",
                                         .type = SettingType::kText,
                                         .since = 1,
                                         .optionKind = OptionKind::kCode,
                                         .option = "--splash-size"};
inline constexpr SettingRow kSplashHeight{.name = "SplashHeight",
                                          .type = SettingType::kText,
                                          .since = 1,
                                          .optionKind = OptionKind::kCode,
                                          .option = "--splash-size"};
inline constexpr SettingRow kScrollBars{.name = "Scrollbar",
                                        .type = SettingType::kInt16,
                                        .since = 1,
                                        .optionKind = OptionKind::kCode,
                                        .option = "--scrollbars"};
inline constexpr SettingRow kRightScrollBar{.name = "Rightscroll",
                                            .type = SettingType::kInt16,
                                            .since = 1,
                                            .optionKind = OptionKind::kCode,
                                            .option = "--scrollbars"};
inline constexpr SettingRow kBottomScrollBar{.name = "Bottomscroll",
                                             .type = SettingType::kInt16,
                                             .since = 1,
                                             .optionKind = OptionKind::kCode,
                                             .option = "--scrollbars"};
// The working copy's name.
inline constexpr SettingRow kWorkingName{
    .name = "Exename",
    .type = SettingType::kText,
    .since = 1,
    .optionKind = OptionKind::kPlain,
    .option = "--working-name",
    .valueName = "NAME",
    .help = "File name of the working copy (default: the document's file name)",
    .rule = TextRule::kPlainFileName};
// The document's bytes and its 1-based place.
inline constexpr SettingRow kDocumentSize{"FileSize", SettingType::kInt32, 1};
inline constexpr SettingRow kDocumentPosition{"FilePosition", SettingType::kInt32, 1};
inline constexpr SettingRow kExitPage{.name = "Exitscreen",
                                      .type = SettingType::kBoolean,
                                      .since = 1,
                                      .optionKind = OptionKind::kCode,
                                      .option = "--exit-url"};
inline constexpr SettingRow kExitAddress{.name = "ExitURL",
                                         .type = SettingType::kText,
                                         .since = 1,
                                         .optionKind = OptionKind::kCode,
                                         .option = "--exit-url"};
// Written by the tool and read by no viewer: the document's and the file's names, and the
// document's place once more.
inline constexpr SettingRow kDocumentName{"NameOfPdf", SettingType::kText, 1};
inline constexpr SettingRow kBrandName{"NameOfBrand", SettingType::kText, 1};
inline constexpr SettingRow kLoadingPath{"LoadingFilePath", SettingType::kText, 1};
inline constexpr SettingRow kDocumentPlace{"FilePos", SettingType::kInt32, 1};
// The least viewer format version that may open the file; absent: 1.
inline constexpr SettingRow kMinimumViewer{"MinimumViewer", SettingType::kInt32, 2};
// The last day the document may be read, a date.
inline constexpr SettingRow kExpires{.name = "Expires",
                                     .type = SettingType::kDate,
                                     .since = 2,
                                     .older = WhenOlder::kRefuses,
                                     .optionKind = OptionKind::kCode,
                                     .option = "--expires"};
// The embedded splash page's region (container/embedded_page.h): its 1-based place and size.
inline constexpr SettingRow kEmbeddedPagePosition{.name = "SplashPagePosition",
                                                  .type = SettingType::kInt32,
                                                  .since = 3,
                                                  .older = WhenOlder::kRefuses,
                                                  .optionKind = OptionKind::kCode,
                                                  .option = "--splash-page"};
inline constexpr SettingRow kEmbeddedPageSize{.name = "SplashPageSize",
                                              .type = SettingType::kInt32,
                                              .since = 3,
                                              .older = WhenOlder::kRefuses,
                                              .optionKind = OptionKind::kCode,
                                              .option = "--splash-page"};
// 32-byte BLAKE2b digests, base64 text, of the bytes before the document (the viewer image and
// what pads it), of the document's region as stored and of the embedded splash page's region.
inline constexpr SettingRow kViewerDigest{"ViewerDigest", SettingType::kText, 4};
inline constexpr SettingRow kDocumentDigest{"DocumentDigest", SettingType::kText, 4};
inline constexpr SettingRow kEmbeddedPageDigest{"SplashPageDigest", SettingType::kText, 4};
// The document's region in chunks (base/chunk_digests.h): the chunk size in bytes, and each
// chunk's 32-byte BLAKE2b digest one after the other, base64 text. Written with DocumentDigest;
// an older viewer checks that alone.
inline constexpr SettingRow kDocumentChunkSize{"DocumentChunkSize", SettingType::kInt32, 6};
inline constexpr SettingRow kDocumentChunkDigests{"DocumentChunkDigests", SettingType::kText, 6};
// An encrypted document (container/encrypted_document.h): the scheme's name and version, the
// key derivation's salt (base64) and limits, the stream's chunk size and header (base64).
inline constexpr SettingRow kEncryption{"Encryption", SettingType::kText, 4, WhenOlder::kRefuses};
inline constexpr SettingRow kEncryptionVersion{"EncryptionVersion", SettingType::kInt32, 4,
                                               WhenOlder::kRefuses};
inline constexpr SettingRow kKeySalt{"KeySalt", SettingType::kText, 4, WhenOlder::kRefuses};
inline constexpr SettingRow kKeyOperations{"KeyOperations", SettingType::kInt32, 4,
                                           WhenOlder::kRefuses};
inline constexpr SettingRow kKeyMemory{"KeyMemory", SettingType::kInt32, 4, WhenOlder::kRefuses};
inline constexpr SettingRow kChunkSize{"ChunkSize", SettingType::kInt32, 4, WhenOlder::kRefuses};
inline constexpr SettingRow kStreamHeader{"StreamHeader", SettingType::kText, 4,
                                          WhenOlder::kRefuses};
// The publisher's Ed25519 public key and signature, base64 text; the block's last entry
// (container/signature.h).
inline constexpr SettingRow kSignature{.name = "Signature",
                                       .type = SettingType::kText,
                                       .since = 4,
                                       .older = WhenOlder::kRefuses,
                                       .optionKind = OptionKind::kCode,
                                       .option = "--sign"};
// The publisher's switches, truth values; absent means allowed. Printing and selecting or
// copying text; resuming where the reader left off (for an encrypted document only when true).
// An older viewer would let the reader print and copy; it never resumes, which is harmless.
inline constexpr SettingRow kAllowPrint{.name = "AllowPrint",
                                        .type = SettingType::kBoolean,
                                        .since = 4,
                                        .older = WhenOlder::kRefuses,
                                        .optionKind = OptionKind::kCode,
                                        .option = "--no-print"};
inline constexpr SettingRow kAllowCopy{.name = "AllowCopy",
                                       .type = SettingType::kBoolean,
                                       .since = 4,
                                       .older = WhenOlder::kRefuses,
                                       .optionKind = OptionKind::kCode,
                                       .option = "--no-copy"};
inline constexpr SettingRow kResume{.name = "Resume",
                                    .type = SettingType::kBoolean,
                                    .since = 4,
                                    .optionKind = OptionKind::kCode,
                                    .option = "--no-resume"};
}  // namespace setting

// Every row, in the order the tool declares plain options and the form shows their fields.
inline constexpr std::array<const SettingRow*, 40> kSettingRows = {
    &setting::kProtected,
    &setting::kPassword,
    &setting::kCaption,
    &setting::kDocumentTitle,
    &setting::kSplash,
    &setting::kSplashAddress,
    &setting::kSplashWidth,
    &setting::kSplashHeight,
    &setting::kScrollBars,
    &setting::kRightScrollBar,
    &setting::kBottomScrollBar,
    &setting::kWorkingName,
    &setting::kDocumentSize,
    &setting::kDocumentPosition,
    &setting::kExitPage,
    &setting::kExitAddress,
    &setting::kDocumentName,
    &setting::kBrandName,
    &setting::kLoadingPath,
    &setting::kDocumentPlace,
    &setting::kMinimumViewer,
    &setting::kExpires,
    &setting::kEmbeddedPagePosition,
    &setting::kEmbeddedPageSize,
    &setting::kViewerDigest,
    &setting::kDocumentDigest,
    &setting::kEmbeddedPageDigest,
    &setting::kDocumentChunkSize,
    &setting::kDocumentChunkDigests,
    &setting::kEncryption,
    &setting::kEncryptionVersion,
    &setting::kKeySalt,
    &setting::kKeyOperations,
    &setting::kKeyMemory,
    &setting::kChunkSize,
    &setting::kStreamHeader,
    &setting::kSignature,
    &setting::kAllowPrint,
    &setting::kAllowCopy,
    &setting::kResume,
};

}  // namespace zarqenta
