/*
 * Answers the common dialogs with Qt's file, colour and print dialogs, or with a hook that answers
 * instead of any window. Every Execute goes through Ask, which keeps a TKeyboardReturn for the
 * whole call, prefers the hook and cancels when no window can be shown. For TOpenDialog a wildcard
 * pattern preset as the file name becomes a filter for one run; ShowWindow fills files_ and
 * fileName_ from Qt's choice, and Accept adds the default extension and puts a single name into
 * the list.
 */
#include "platform/dialogs.h"

#include "platform/controls_p.h"
#include "platform/fileutils.h"
#include "platform/graphics_p.h"
#include "platform/printers.h"
#include "platform/stdctrls_p.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <utility>
#include <vector>

namespace vrk {

namespace {

TDialogHook& Hook()
{
  // One hook shared by all dialogs, empty until SetDialogHook sets one.
  static TDialogHook hook;
  return hook;
}

// Runs the hook, or shows the window where one may be shown; a dialog that
// nobody can answer is cancelled.
template <class F>
bool Ask(TCommonDialog& dialog, F&& showWindow)
{
  // Made before either path, so the keyboard is given back whether the hook or a window answered.
  const TKeyboardReturn keyboard;
  if (Hook())
    return Hook()(dialog);
  if (!CanShowWindows())
    return false;
  return showWindow();
}

// "Text|*.a;*.b|..." as Qt's name filters "Text (*.a *.b)".
QStringList NameFilters(const std::string& filter)
{
  // Parts pair as description and pattern list; a last part without a partner is dropped:
  // "Text|*.a;*.b" becomes "Text (*.a *.b)".
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

bool HasWildcards(const std::string& fileName)
{
  return ExtractFileName(fileName).find_first_of("*?") != std::string::npos;
}

// Qt's dialog would save a typed "*.bmp" as a file of that name; here a typed
// pattern filters the list, as the name a program presets does.
class TSaveFileDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;

  void accept() override
  {
    const QStringList typed = selectedFiles();
    // A typed pattern is added as a filter, selected and the name cleared; the base accept is not
    // called, so the dialog stays open.
    if (typed.isEmpty() || !HasWildcards(typed.first().toStdString())) {
      QFileDialog::accept();
      return;
    }
    const QString pattern = QString::fromStdString(ExtractFileName(typed.first().toStdString()));
    QStringList filters = nameFilters();
    if (!filters.contains(pattern))
      filters << pattern;
    setNameFilters(filters);
    selectNameFilter(pattern);
    selectFile(QString());
  }
};

}  // namespace

TDialogHook SetDialogHook(TDialogHook hook)
{
  return std::exchange(Hook(), std::move(hook));
}

// ---- TOpenDialog -------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute()
{
  files_->Clear();
  const std::string filter = filter_;
  const int filterIndex = filterIndex_;
  // UseNameAsFilter runs only for a name with wildcards; it clears fileName_ and may set
  // initialDir_, filter_ and filterIndex_.
  const bool patternAdded = HasWildcards(fileName_) && UseNameAsFilter();
  const bool confirmed = Ask(*this, [this] { return ShowWindow(); });
  // Only an appended filter is taken back; a filterIndex_ matched to an existing filter and an
  // initialDir_ taken from the name stay.
  if (patternAdded) {
    filter_ = filter;
    filterIndex_ = filterIndex;
  }
  if (!confirmed)
    return false;
  // A pattern, or no name at all, names no file.
  if (HasWildcards(fileName_) || (fileName_.empty() && files_->Count() == 0)) {
    files_->Clear();
    return false;
  }
  // Runs for the hook's answer as well as for the window's.
  Accept();
  return true;
}

// Whether the pattern was added to the filter (for this run only).
bool TOpenDialog::UseNameAsFilter()
{
  const std::string pattern = ExtractFileName(fileName_);
  if (initialDir_.empty())
    initialDir_ = ExtractFileDir(fileName_);
  fileName_.clear();
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t bar = filter_.find('|', from);
    // Splits filter_ at each bar; with no bar left, the rest of the string is the last part.
    parts.push_back(filter_.substr(from, bar - from));
    if (bar == std::string::npos)
      break;
    from = bar + 1;
  }
  for (std::size_t i = 1; i < parts.size(); i += 2) {
    // Wrapping in semicolons matches whole entries only: "*.log" is found in "*.txt;*.log" but not
    // in "*.logs".
    const std::string patterns = ";" + parts[i] + ";";
    if (patterns.find(";" + pattern + ";") != std::string::npos) {
      filterIndex_ = static_cast<int>(i / 2) + 1;
      return false;
    }
  }
  // The pattern is added as both description and patterns; its index is the pair count plus one:
  // an empty filter gives 1, "Text|*.txt" gives 2.
  filter_ += (filter_.empty() ? "" : "|") + pattern + "|" + pattern;
  filterIndex_ = static_cast<int>(parts.size() / 2) + 1;
  return true;
}

void TOpenDialog::Accept()
{
  std::string ext = defaultExt_;
  // "txt" and ".txt" are the same default; it is added only to a name that has no extension.
  if (!ext.empty() && ext[0] == '.')
    ext.erase(0, 1);
  if (!ext.empty() && !fileName_.empty() && ExtractFileExt(fileName_).empty())
    fileName_ += "." + ext;
  if (files_->Count() == 0 && !fileName_.empty())
    files_->Add(fileName_);
}

bool TOpenDialog::ShowWindow()
{
  const QStringList filters = NameFilters(filter_);
  QString start = QString::fromStdString(initialDir_);
  TSaveFileDialog dialog(nullptr, QString::fromStdString(title_), start, filters.join(QStringLiteral(";;")));
  dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (Saving())
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (options_ & ofAllowMultiSelect)
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode((options_ & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (Saving() && !(options_ & ofOverwritePrompt))
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!fileName_.empty())
    dialog.selectFile(QString::fromStdString(fileName_));
  // filterIndex_ counts from 1; a value outside the filters leaves Qt's own choice.
  if (filterIndex_ >= 1 && filterIndex_ <= filters.size())
    dialog.selectNameFilter(filters[filterIndex_ - 1]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  for (const QString& file : dialog.selectedFiles())
    files_->Add(file.toStdString());
  fileName_ = files_->Strings(0);
  // Qt's chosen filter is turned back into a 1-based index; one not found leaves filterIndex_ as
  // it was.
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0)
    filterIndex_ = chosen + 1;
  return true;
}

// ---- TColorDialog ------------------------------------------------------------------

bool TColorDialog::Execute()
{
  const bool confirmed = Ask(*this, [this] {
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ToQRgb(color_)));
    if (!chosen.isValid())
      return false;
    color_ = FromQRgb(chosen.rgb());
    return true;
  });
  // Runs after the hook too, so a hook's colour is turned into RGB as well.
  if (confirmed)
    color_ = ColorToRGB(color_);
  return confirmed;
}

// ---- TPrintDialog ------------------------------------------------------------------

bool TPrintDialog::Execute()
{
  const bool confirmed = Ask(*this, [this] {
    QPrinter printer;
    if (printToFile_ && !fileName_.empty())
      printer.setOutputFileName(QString::fromStdString(fileName_));
    printer.setCopyCount(copies_);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, !(options_ & poDisablePrintToFile));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, (options_ & poPageNums) != 0);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, (options_ & poSelection) != 0);
    if (dialog.exec() != QDialog::Accepted)
      return false;
    fileName_ = printer.outputFileName().toStdString();
    // Printing to a file is taken from whether Qt's printer ended with an output file name.
    printToFile_ = !fileName_.empty();
    copies_ = printer.copyCount();
    return true;
  });
  if (confirmed)
    Printer().SetOutputFileName(printToFile_ ? fileName_ : std::string());
  return confirmed;
}

}  // namespace vrk
