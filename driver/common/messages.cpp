/*
 * Looks up message texts by id in a table that ends with an id of 0, and copies the first matching
 * text into the caller's buffer, cut to fit.
 */
#include "driver/common/messages.h"

#include "driver/common/textconv.h"

const MESSAGEENTRY MessageTable[] = {
    {MSG_OVERLAY_SENT,
     u"ﾌｫｰﾑｵｰﾊﾞｰﾚｲﾃﾞｰﾀを送信しました。\n\n正常に登録できたかどうかを確認するために、送信終了後ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄﾞﾗｲﾊﾞの"
     u"ﾌﾟﾛﾊﾟﾃｨ画面を表示し、「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得」ﾎﾞﾀﾝを押してください。"},
    {0, nullptr},
};

BOOL GetMessageText(WCHAR* dest, size_t destChars, WORD id) {
    if (dest == nullptr || destChars == 0) return FALSE;
    dest[0] = 0;
    for (const MESSAGEENTRY* row = MessageTable; row->Id != 0; ++row) {
        if (row->Id == id) {
            // One character of destChars is held back for the terminator.
            CopyBounded(dest, destChars - 1, row->Text, destChars - 1);
            return TRUE;
        }
    }
    return FALSE;
}
