#include <unistd.h>

#include <string_view>

#include "platform/print/cups_library_p.h"
#include "platform/print/ppd_choices_p.h"

// The PPD calls are marked deprecated by CUPS, yet the scheduler still keeps
// a PPD for every queue it makes, and nothing else holds the queue's texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace print {

namespace {

// The PPD file the server sent, closed and its temporary copy removed.
struct PpdFile {
  ppd_file_t* ppd = nullptr;
  PpdFile(http_t* http, const std::string& queue) {
    char path[1024] = "";
    time_t modified = 0;
    const http_status_t status = ZARNIK_CUPS(cupsGetPPD3)(http, queue.c_str(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_OK) ppd = ZARNIK_CUPS(ppdOpenFile)(path);
    if (path[0]) unlink(path);
    if (ppd) ZARNIK_CUPS(ppdLocalize)(ppd);
  }
  ~PpdFile() {
    if (ppd) ZARNIK_CUPS(ppdClose)(ppd);
  }
  PpdFile(const PpdFile&) = delete;
  PpdFile& operator=(const PpdFile&) = delete;
};

constexpr double kMMPerPoint = 25.4 / 72;

// The group's options that a job sends by their PPD names.
void AddOtherOptions(const ppd_group_t& group, std::vector<TPpdOption>& out) {
  for (int i = 0; i < group.num_options; ++i) {
    const ppd_option_t& o = group.options[i];
    if (PpdOptionHasIppAttribute(o.keyword) || o.ui == PPD_UI_PICKMANY || o.num_choices < 2) continue;
    TPpdOption option{o.keyword, o.text == std::string_view(o.keyword) ? "" : o.text, o.defchoice, {}};
    for (int c = 0; c < o.num_choices; ++c)
      option.Choices.push_back({o.choices[c].choice, o.choices[c].text, o.choices[c].choice, 0, 0});
    out.push_back(std::move(option));
  }
}

}  // namespace

TPpdChoices ReadPpdChoices(http_t* http, const std::string& queue) {
  TPpdChoices out;
  PpdFile file(http, queue);
  if (!file.ppd) return out;
  if (ppd_option_t* sizes = ZARNIK_CUPS(ppdFindOption)(file.ppd, "PageSize")) {
    for (int i = 0; i < sizes->num_choices; ++i) {
      const ppd_choice_t& c = sizes->choices[i];
      const ppd_size_t* size = ZARNIK_CUPS(ppdPageSize)(file.ppd, c.choice);
      if (!size || size->width <= 0 || size->length <= 0) continue;
      TPpdChoice choice{c.choice, c.text, "", size->width * kMMPerPoint, size->length * kMMPerPoint};
      if (pwg_media_t* pwg = ZARNIK_CUPS(pwgMediaForPPD)(c.choice)) choice.Keyword = pwg->pwg;
      out.PageSizes.push_back(choice);
    }
  }
  for (int g = 0; g < file.ppd->num_groups; ++g) {
    const ppd_group_t& group = file.ppd->groups[g];
    // Installable options describe the printer's hardware, not a job.
    if (std::string_view(group.name) == "InstallableOptions") continue;
    AddOtherOptions(group, out.Others);
    for (int sub = 0; sub < group.num_subgroups; ++sub) AddOtherOptions(group.subgroups[sub], out.Others);
  }
  if (ppd_option_t* slots = ZARNIK_CUPS(ppdFindOption)(file.ppd, "InputSlot")) {
    for (int i = 0; i < slots->num_choices; ++i) {
      const ppd_choice_t& c = slots->choices[i];
      out.InputSlots.push_back({c.choice, c.text, InputSlotKeyword(c.choice), 0, 0});
    }
  }
  return out;
}

}  // namespace print

#pragma GCC diagnostic pop
