/*
 * Words why the key panel refused a key, and shows that warning only when applyKey returns a
 * refusal.
 */
#include "app/key_refusal.h"

#include "shared/key_panel.h"

namespace sorv {

std::string keyRefusalMessage(KeyRefusal refusal) {
  std::string why;
  switch (refusal) {
    case KeyRefusal::Empty: why = "キーが入力されていません。"; break;
    case KeyRefusal::TooLong: why = "キーが１０文字を超えています。"; break;
    case KeyRefusal::TwoByteCharacter: why = "キーに半角でない文字（全角文字）が含まれています。"; break;
    case KeyRefusal::Unencodable: why = "キーに半角でない文字（シフトJISで表せない文字）が含まれています。"; break;
    case KeyRefusal::ControlCharacter:
      why = "キーに制御文字（タブや改行など）が含まれています。貼り付けたキーは、見えない文字を含むことがあります。";
      break;
    case KeyRefusal::SpaceAtEnd: why = "キーの先頭か末尾に空白があります。"; break;
  }
  // Every reason is followed by the same two lines: the key rule, and the note that the key in
  // force is unchanged.
  return why + "\rキーを半角１０文字以内で入力してください。\rキーは変更していません。これまでのキーを使います。";
}

void applyTypedKey(WindowOps& window, CipherKey& key) {
  if (const std::optional<KeyRefusal> refusal = applyKey(window, key)) {
    window.showMessage(keyRefusalMessage(*refusal), MessageStyle::WarningOk);
  }
}

}  // namespace sorv
