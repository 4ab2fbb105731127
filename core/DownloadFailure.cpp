/*
 * Turns a transfer failure cause into one line for the failure page: Chinese when the language is
 * exactly zh_CN, English otherwise.
 */
#include "core/DownloadFailure.h"

std::wstring downloadFailureText(utility::FailureCause cause, const std::wstring& language) {
    using utility::FailureCause;
    // The match is exact, so zh_TW or zh_cn get the English texts.
    const bool chinese = language == L"zh_CN";
    switch (cause) {
        // No failure gives an empty string rather than a cause line.
        case FailureCause::kNone:
            return {};
        case FailureCause::kNoNetwork:
            return chinese ? L"原因：无法连接网络或无法解析服务器地址，请检查网络连接。"
                           : L"Cause: no network connection, or the server's name could not be resolved.";
        case FailureCause::kCertificate:
            return chinese ? L"原因：服务器证书未通过验证，连接可能被拦截。"
                           : L"Cause: the server's certificate was refused; the connection may be intercepted.";
        case FailureCause::kServerRefused:
            return chinese ? L"原因：服务器拒绝了下载请求。" : L"Cause: the server refused the download.";
        case FailureCause::kServerFailing:
            return chinese ? L"原因：服务器暂时无法提供下载，请稍后再试。"
                           : L"Cause: the server is failing at the moment; please try again later.";
        case FailureCause::kDiskFull:
            return chinese ? L"原因：磁盘空间不足，请清理磁盘或更换安装目录。"
                           : L"Cause: the disk is full; free some space or choose another folder.";
        case FailureCause::kStalled:
            return chinese ? L"原因：下载长时间没有进展，网络可能不稳定。"
                           : L"Cause: the download stalled; the connection may be unstable.";
        case FailureCause::kVerification:
            return chinese ? L"原因：下载的安装包未通过校验。"
                           : L"Cause: the downloaded installer failed verification.";
        // Cancellation and unclassified causes share the generic line below. So does any cause
        // value outside the listed cases, since the switch falls out to it.
        case FailureCause::kCancelled:
        case FailureCause::kOther:
            break;
    }
    return chinese ? L"原因：下载未能完成。" : L"Cause: the download could not be completed.";
}
