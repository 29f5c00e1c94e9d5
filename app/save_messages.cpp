/*
 * Words a save's own refusals and the question asked before root replaces a file no one may write,
 * with each path on its own line after the headline.
 */
#include "app/save_messages.h"

namespace sorv {

std::string unsafeLinkMessage(const UnsafeLink& error) {
  return "ほかのユーザーが共有フォルダーに置いたシンボリックリンクのため、たどらずに保存をやめました。\r" +
         error.link() + "\r保存先: " + error.path();
}

std::string leftCopyMessage(const SaveLeftCopy& error) {
  return "ファイルに書き込めず、元の内容にも戻せませんでした。\r" + error.path() + "\r理由: " + error.reason() +
         "\r元の内容は次のファイルに残っています:\r" + error.copy();
}

std::string readOnlyFileQuestion(const std::string& path) {
  return "このファイルは、だれにも書き込みが許可されていません。\r" + path +
         "\r管理者の権限で上書きしますか？";
}

}  // namespace sorv
