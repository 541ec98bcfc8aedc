// The strings of the install and uninstall steps in the two tables: status
// texts, messages and the names of the model rows they use.
#include "installer/driver/step_strings.h"

#include "installer/common/models.h"
#include "installer/driver/model_rows.h"
#include "platform/core/format.h"

namespace qx::installer {

namespace {

using qx::core::FormatW;

// Gives each model row a two-digit zero-padded number, so row 3 gives "03". Row 9 has no number
// and gets an empty string, so its port names read "...QX LPT".
std::u16string ModelName(int i) { return i == 9 ? u"" : FormatW(u"%02d", i); }

// Appends six rows for each model, keyed by that model's ids from the shared id tables. This is
// how the sequences, looking up the same ids, find these names and key paths.
void AddModelRows(StringTable& s) {
    for (int i = 0; i < kModelCount; ++i) {
        const auto row = static_cast<size_t>(i);
        const PortKeyIds keys = kPortKeys[row];
        const std::u16string m = ModelName(i);
        // Each port name is built as prefix, then model number, then interface: row 3 gives
        // "...QX03 LPT", "...QX03 COM", "...QX03 USB" and "...QX03 LAN".
        s.push_back({static_cast<UINT>(keys.parallel), u"ZEPA QX" + m + u" LPT"});
        s.push_back({static_cast<UINT>(keys.serial), u"ZEPA QX" + m + u" COM"});
        s.push_back({static_cast<UINT>(keys.usb), u"ZEPA QX" + m + u" USB"});
        s.push_back({static_cast<UINT>(keys.lan), u"ZEPA QX" + m + u" LAN"});
        // Only the first status-monitor id of each row gets a path here, although FinishUninstall
        // deletes the path loaded for every nonzero id of the row under HKEY_USERS. Row 9 uses
        // "MDL" in place of "M" and a number, so row 3 gives QXM03StatusMon and row 9 gives
        // QXMDLStatusMon.
        s.push_back({static_cast<UINT>(kStatusMonitorKeys[row][0]),
                     u".DEFAULT\\Software\\ZEPA\\QX" + (i == 9 ? std::u16string(u"MDL") : u"M" + m) + u"StatusMon"});
        // Uses the same naming scheme for the service key that FinishUninstall deletes under
        // HKEY_LOCAL_MACHINE on a full removal. Row 3 gives Services\QXM03 and row 9 gives
        // Services\QXMDL.
        s.push_back({static_cast<UINT>(kServiceKeys[row][0]),
                     u"SYSTEM\\CurrentControlSet\\Services\\QX" + (i == 9 ? std::u16string(u"MDL") : u"M" + m)});
    }
}

}  // namespace

StringTable StepStringsJapanese() {
    // Several messages come in pairs placed around a name. For example, RunInstallSequence joins
    // 1010, the refused printer name and 1011 into one message.
    StringTable s = {
        {118, u"ポート『%s』は使用中のため削除できません。\n作業を継続しますか？"},
        {127, u"プリンタの設定が更新されました。\n新しい設定を有効にするためには、Windows の再起動が必要です。\n"
              u"Windows を再起動してからプリンタを使用するようにして下さい。"},
        {129, u"プリンタドライバのインストールに失敗しました。\n特権レベルの問題の可能性があります。\n"
              u"システム管理者にご確認下さい。"},
        {134, u"プリンタの削除が失敗しました。\nシステムを再起動してから、再度、実行して下さい。\n"
              u"（ステータス監視モニタのある機種は、終了させてから削除をして下さい。）"},
        {137, u"プリンタ削除の準備に失敗しました。\n特権レベルの問題の可能性があります。\nシステム管理者にご確認下さい。"},
        {388, u"プリンタドライバの削除が終了しました。\n新しい設定を有効にするためには、Windows の再起動が必要です。\n"
              u"Windowsを再起動しますか？"},
        {392, u"\n削除されるプリンタ以外で追加したポートを使用している場合は、標準のポートを選択しなおしてから、"
              u"再度アンインストールを実行してください。"},
        {700, u"LPT1:(ロー"},
        {701, u"COM1:(ロー"},
        {1002, u"ファイル『"},
        {1003, u"』のコピーに失敗しました。"},
        {1004, u"プリンタドライバをインストール中です"},
        {1005, u"言語モニタをインストール中です"},
        {1006, u"モニタ『"},
        {1007, u"』の登録に失敗しました。"},
        {1008, u"ドライバ『"},
        {1009, u"』の登録に失敗しました。"},
        {1010, u"プリンタ『"},
        {1011, u"』の登録に失敗しました。"},
        {1012, u"言語モニタ『"},
        {1013, u"』の削除に失敗しました。"},
        {1014, u"ファイル『"},
        {1015, u"』の削除に失敗しました。"},
        {1016, u"プリンタ『"},
        {1017, u"』の削除に失敗しました。"},
        {1018, u"プリンタドライバ『"},
        {1019, u"』の削除に失敗しました。"},
        {1020, u"ファイル『"},
        {1021, u"』のコピーに失敗しました。"},
        {1022, u"ポートモニタ『"},
        {1023, u"』の削除に失敗しました。"},
        {1822, u"QXDRV.DLL"},
        {1823, u"QXDRV1.DLL"},
    };
    // The model rows go in after the fixed strings, so the returned table holds both kinds.
    AddModelRows(s);
    return s;
}

// Unlike the Japanese table, this list gets no model rows from AddModelRows and has no entries for
// 1822 or 1823.
StringTable StepStringsEnglish() {
    return {
        {118, u"Port [%s] already in use and cannot be deleted. Do you wish to continue?"},
        {127, u"New printer settings saved. Restart Windows to enable the new settings before using the printer."},
        {129, u"Failed to install printer driver. Please contact your system administrator for details."},
        {134, u"Failed to remove the printer. Restart the system and retry. "},
        {137, u"Failed to remove the printer. Please contact your system administrator for details."},
        {388, u"Printer driver removed. Restart Windows to enable new settings. Do you wish to restart Windows?"},
        {392, u"\nIf using an additional port besides the port to be deleted, select the standard port and uninstall "
              u"again."},
        {700, u"LPT1:(Local"},
        {701, u"COM1:(Local"},
        {1002, u"FILE["},
        {1003, u"] was failed in the copy."},
        {1004, u"The printer driver is being installed. "},
        {1005, u"The language monitor is being installed. "},
        {1006, u"Monitor ["},
        {1007, u"] was failed in the registration "},
        {1008, u"Driver ["},
        {1009, u"] was failed in the registration."},
        {1010, u"Printer ["},
        {1011, u"] was failed in the registration."},
        {1012, u"Language Monitor ["},
        {1013, u"] was failed to delete."},
        {1014, u"File ["},
        {1015, u"] was failed to delete."},
        {1016, u"Printer ["},
        {1017, u"] was failed to delete."},
        {1018, u"Printer Driver ["},
        {1019, u"] was failed to delete."},
        {1020, u"File ["},
        {1021, u"] was failed to delete."},
        {1022, u"PortMonitor ["},
        {1023, u"] was failed to delete."},
    };
}

}  // namespace qx::installer
