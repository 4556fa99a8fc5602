#pragma once
// TBatchProcessConfig: which steps the batch runs, by step number.

#include <QString>

#include <set>

namespace Sys {
class TMemIniFile;
}

class TBatchProcessConfig
{
public:
    static constexpr int STEP_TEST_DATA_RECEIVE = 0;
    static constexpr int STEP_EML_RECEIVE = 1;
    static constexpr int STEP_HTML_MAKE = 3;
    static constexpr int STEP_FTP_UPLOAD = 4;

    TBatchProcessConfig() { Reset(); }

    // Steps 0, 1, 3 and 4.
    void Reset();

    bool operator==(const TBatchProcessConfig &other) const = default;

    // "FIELD": the comma text of the numbers in ascending order.
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    // Unreadable and negative items are dropped; other numbers are kept as they are. A missing
    // key gives no steps.
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    bool IsTestDataReceive() const { return Steps.contains(STEP_TEST_DATA_RECEIVE); }
    bool IsEmlReceive() const { return Steps.contains(STEP_EML_RECEIVE); }
    bool IsHtmlMake() const { return Steps.contains(STEP_HTML_MAKE); }
    bool IsFtpUpload() const { return Steps.contains(STEP_FTP_UPLOAD); }
    void SetTestDataReceive(bool value) { SetStep(STEP_TEST_DATA_RECEIVE, value); }
    void SetEmlReceive(bool value) { SetStep(STEP_EML_RECEIVE, value); }
    void SetHtmlMake(bool value) { SetStep(STEP_HTML_MAKE, value); }
    void SetFtpUpload(bool value) { SetStep(STEP_FTP_UPLOAD, value); }
    void SetStep(int step, bool value);

    std::set<int> Steps;
};
