// GtkForm: a small dialog-form layer over GTK 3 with the controls a settings dialog needs:
// a form with a fixed client size, a group box, a horizontal track bar with marks, a
// clickable link label, a line of text, check boxes, drop-down lists of choices, push buttons
// and a folder chooser. Positions and sizes are
// client pixels, as in a form designer; controls "in" a group box are placed relative to the box's
// top-left corner.
//
//   if (GfStart()) {
//       GfForm* form = GfFormCreate(236, 244, 486, 220);
//       GfControl* ok = GfButtonCreate(form, 275, 175, 90, 28, "OK", GfButtonDefault, OnOk, me);
//       GfFormRun(form);          // until GfFormClose or the title bar's close box
//       GfFormFree(form);
//   }
//
// Enter clicks the default button (unless the focus is on another button, which Enter then
// clicks), Escape clicks the cancel button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GfForm;
struct GfControl;
using GfEvent = void (*)(void* owner);

// Connects to the display; false when there is none.
bool GfStart();

// The form shows at (left, top) where it fits on the screen, else moved just onto it.
GfForm* GfFormCreate(int32_t left, int32_t top, int32_t clientWidth, int32_t clientHeight);
void GfFormFree(GfForm*& form);
void GfFormSetCaption(GfForm* form, const std::string& caption);
std::string GfFormCaption(GfForm* form);
// Shows the form and handles its events until it is closed.
void GfFormRun(GfForm* form);
void GfFormClose(GfForm* form);

GfControl* GfGroupBoxCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height);
void GfSetCaption(GfControl* control, const std::string& caption);
std::string GfCaption(GfControl* control);

// A horizontal track bar with tick marks above and below at every position.
GfControl* GfTrackBarCreate(GfControl* box, int32_t left, int32_t top, int32_t width,
                            int32_t height, GfEvent onChange, void* owner);
void GfTrackBarSetRange(GfControl* bar, int32_t minimum, int32_t maximum);
void GfTrackBarSetPosition(GfControl* bar, int32_t position);
int32_t GfTrackBarPosition(GfControl* bar);
int32_t GfTrackBarMin(GfControl* bar);
int32_t GfTrackBarMax(GfControl* bar);

// A label whose text is centred in its width; clicking it calls onClick.
GfControl* GfLabelCreate(GfControl* box, int32_t left, int32_t top, int32_t width, int32_t height,
                         GfEvent onClick, void* owner);
// Font of a link: size in points, bold, underlined, colour as red, green, blue.
void GfLabelSetLinkFont(GfControl* label, int32_t points, uint8_t red, uint8_t green, uint8_t blue);
void GfLabelSetHandCursor(GfControl* label);

// A line of text on the form, left-aligned and vertically centred in its height; a text too
// long for the width loses its middle to "...".
GfControl* GfTextCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height);
// The text shown while the mouse rests on the control; "" shows none.
void GfSetHint(GfControl* control, const std::string& hint);
std::string GfHint(GfControl* control);

// Left and width within the group box; the height is left to the content.
void GfSetHorizontal(GfControl* control, int32_t left, int32_t width);
int32_t GfLeft(GfControl* control);
int32_t GfWidth(GfControl* control);

// A check box with its caption on the form (GfCaption reads the caption).
GfControl* GfCheckBoxCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                            const std::string& caption);
void GfSetChecked(GfControl* box, bool checked);
bool GfChecked(GfControl* box);

// A drop-down list of `choices` on the form; the first is chosen until another is.
GfControl* GfChoiceCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::vector<std::string>& choices);
// Index into the choices; one out of range is ignored.
void GfSetChoice(GfControl* list, int32_t index);
int32_t GfChoice(GfControl* list);
std::string GfChoiceText(GfControl* list);

enum GfButtonKind { GfButtonPlain, GfButtonDefault, GfButtonCancel };
GfControl* GfButtonCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::string& caption, GfButtonKind kind, GfEvent onClick,
                          void* owner);

// Lets the user pick a folder in GTK's folder chooser, modal over the form, opened at `start`
// (the home folder when empty). True, with the folder in `folder`, when one was chosen.
bool GfChooseFolder(GfForm* form, const std::string& title, const std::string& start,
                    std::string& folder);
