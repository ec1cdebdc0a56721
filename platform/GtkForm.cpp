// GtkForm: the form is a GtkWindow around a GtkFixed; every control sits in that one fixed
// container at client coordinates, so a group box (a GtkFrame) and its controls overlap
// exactly as placed.
#include "platform/GtkForm.h"

#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <vector>

// One record per control, owned by its form. `widget` takes position, size and tooltip while
// `inner` takes the content; for simple controls both are the same widget.
struct GfControl {
    GtkWidget* widget; // what sits in the fixed container
    GtkWidget* inner;  // the text of a label, the frame of a group box, the scale of a bar
    GfForm* form;
    GfControl* box; // the group box that holds the control, or nullptr
    int32_t left;   // relative to the box, else to the client area
    int32_t top;
    GfEvent event;
    void* owner;
};

// Owns the records of its controls; the GTK widgets belong to the window. The pointers handed out
// by the create functions are valid until GfFormFree.
struct GfForm {
    GtkWidget* window;
    GtkWidget* fixed;
    int32_t left; // the designed position of the window on the screen
    int32_t top;
    std::vector<std::unique_ptr<GfControl>> controls;
    GfControl* defaultButton;
    GfControl* cancelButton;
    bool running;
};

namespace {

constexpr const char* FormStyle =
    "window, window * { font-family: Sans; font-size: 8pt; }"; // the form's 11-pixel font

// Tolerates a missing control and a control without an event, so callers need no test. `owner`
// goes back to the event untouched.
void Fire(GfControl* control) {
    if (control != nullptr && control->event != nullptr) control->event(control->owner);
}

// Adds the offset of one box only, which is enough because GfGroupBoxCreate puts boxes directly on
// the form. A control at 8 in a box at 20 sits at 28 in the client area.
int32_t ClientLeft(const GfControl* control) {
    return control->left + (control->box != nullptr ? control->box->left : 0);
}

int32_t ClientTop(const GfControl* control) {
    return control->top + (control->box != nullptr ? control->box->top : 0);
}

GfControl* Add(GfForm* form, GfControl* box, GtkWidget* widget, GtkWidget* inner, int32_t left,
               int32_t top, int32_t width, int32_t height, GfEvent event, void* owner) {
    // Each record has its own allocation, so its address stays the same when the vector grows.
    // Signal handlers and callers hold that address.
    form->controls.push_back(
        std::make_unique<GfControl>(GfControl{widget, inner, form, box, left, top, event, owner}));
    GfControl* control = form->controls.back().get();
    gtk_widget_set_size_request(widget, width, height);
    gtk_fixed_put(GTK_FIXED(form->fixed), widget, ClientLeft(control), ClientTop(control));
    return control;
}

// Runs before GTK's own key handling of the window; TRUE ends the handling of the key, FALSE lets
// it go on to the focused widget. Escape on a form without a cancel button is passed on.
gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
    auto* form = static_cast<GfForm*>(data);
    if (event->keyval == GDK_KEY_Escape && form->cancelButton != nullptr) {
        Fire(form->cancelButton);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        // A focused button takes Enter for itself.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // GTK_IS_BUTTON is also true for check boxes, as they derive from GtkButton, so Enter on a
        // focused check box goes to the box and not to the default button.
        if (focus != nullptr && GTK_IS_BUTTON(focus)) return FALSE;
        if (form->defaultButton != nullptr) {
            Fire(form->defaultButton);
            return TRUE;
        }
    }
    return FALSE;
}

// The window's close button only closes the form; the cancel button's event is not fired.
// Returning TRUE keeps GTK from destroying the window, so the controls can still be read after
// GfFormRun returns.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    GfFormClose(static_cast<GfForm*>(data));
    return TRUE; // the form is destroyed by GfFormFree
}

void OnClicked(GtkButton*, gpointer data) {
    Fire(static_cast<GfControl*>(data));
}

// GTK sends this signal for changes made by the program as well as by the user, so
// GfTrackBarSetPosition and GfTrackBarSetRange can also reach the bar's event.
void OnValueChanged(GtkRange*, gpointer data) {
    Fire(static_cast<GfControl*>(data));
}

gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    // Other buttons are left for GTK to handle further.
    if (event->button != 1) return FALSE;
    Fire(static_cast<GfControl*>(data));
    return TRUE;
}

// Where a span of `length` pixels that should start at `start` starts so that it lies within
// the area, or at the area's start when it is longer than the area.
int32_t FitSpan(int32_t start, int32_t length, int32_t areaStart, int32_t areaLength) {
    // The far edge is corrected first and the near edge last, so the near edge wins. In an area
    // from 0 to 1920, start 1800 with length 300 becomes 1620; length 2000 gives -80 and then 0.
    if (start + length > areaStart + areaLength) start = areaStart + areaLength - length;
    return start < areaStart ? areaStart : start;
}

// The designed position where the whole form fits into the work area of the monitor there;
// otherwise the nearest position that shows all of it (a small screen would cut off buttons).
void PlaceOnScreen(GfForm* form) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(form->window),
                                                           form->left, form->top);
    GtkRequisition size{};
    gtk_widget_get_preferred_size(form->window, nullptr, &size);
    // Begins as the form's own rectangle, so that without a monitor FitSpan returns the designed
    // position unchanged.
    GdkRectangle area{form->left, form->top, size.width, size.height};
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(GTK_WINDOW(form->window), FitSpan(form->left, size.width, area.x, area.width),
                    FitSpan(form->top, size.height, area.y, area.height));
}

// Needs a realized widget, since there is no GdkWindow before that. The unused second parameter
// gives it the shape of a "realize" handler, which GfLabelSetHandCursor relies on.
void SetHandCursor(GtkWidget* widget, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
    gdk_window_set_cursor(window, cursor);
    // The GdkWindow keeps its own reference to the cursor, so the one made here is given back.
    if (cursor != nullptr) g_object_unref(cursor);
}

void Marks(GtkScale* scale, int32_t minimum, int32_t maximum) {
    // Marks add up, so the old ones must go before a new range is drawn. Each whole number gets
    // one mark above and one below: 0 to 10 makes 22.
    gtk_scale_clear_marks(scale);
    for (int32_t i = minimum; i <= maximum; ++i) {
        gtk_scale_add_mark(scale, i, GTK_POS_TOP, nullptr);
        gtk_scale_add_mark(scale, i, GTK_POS_BOTTOM, nullptr);
    }
}

} // namespace

bool GfStart() {
    // Has to succeed before any other function here is used, as they all need GTK running; it
    // fails, for instance, when no display can be opened.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, FormStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the style outlives this one.
    g_object_unref(css);
    return true;
}

GfForm* GfFormCreate(int32_t left, int32_t top, int32_t clientWidth, int32_t clientHeight) {
    // The braces zero the struct: no default or cancel button, and not running, until the other
    // functions set them.
    auto* form = new GfForm{};
    form->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    form->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(form->window), form->fixed);
    // The size is asked for the container and not for the window, so it is the client area that
    // gets these measures. As the window cannot be resized, it follows its content.
    gtk_widget_set_size_request(form->fixed, clientWidth, clientHeight);
    gtk_window_set_resizable(GTK_WINDOW(form->window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(form->window), GDK_WINDOW_TYPE_HINT_DIALOG);
    form->left = left;
    form->top = top;
    g_signal_connect(form->window, "key-press-event", G_CALLBACK(OnKey), form);
    g_signal_connect(form->window, "delete-event", G_CALLBACK(OnDelete), form);
    return form;
}

void GfFormFree(GfForm*& form) {
    if (form == nullptr) return;
    // The widgets go first and the waiting events are worked off while the form still exists,
    // because signal handlers hold pointers to it and to its controls. This does not end the main
    // loop, so a running form must be closed with GfFormClose beforehand.
    gtk_widget_destroy(form->window);
    while (gtk_events_pending())
        gtk_main_iteration();
    delete form;
    form = nullptr;
}

void GfFormSetCaption(GfForm* form, const std::string& caption) {
    gtk_window_set_title(GTK_WINDOW(form->window), caption.c_str());
}

std::string GfFormCaption(GfForm* form) {
    const char* title = gtk_window_get_title(GTK_WINDOW(form->window));
    return title != nullptr ? title : "";
}

void GfFormRun(GfForm* form) {
    // The controls first: the window's size, which the placing needs, counts visible ones.
    gtk_widget_show_all(form->fixed);
    PlaceOnScreen(form);
    gtk_widget_show(form->window);
    // Set before the loop starts, so that a GfFormClose from any event inside it finds the flag
    // and ends the loop. The call returns only then, with the window hidden but its controls
    // intact.
    form->running = true;
    gtk_main();
}

void GfFormClose(GfForm* form) {
    gtk_widget_hide(form->window);
    // Makes a second close harmless: without the flag, gtk_main_quit could be called for a loop
    // that this form did not start.
    if (form->running) {
        form->running = false;
        gtk_main_quit();
    }
}

GfControl* GfGroupBoxCreate(GfForm* form, int32_t left, int32_t top, int32_t width,
                            int32_t height) {
    GtkWidget* frame = gtk_frame_new("");
    return Add(form, nullptr, frame, frame, left, top, width, height, nullptr, nullptr);
}

void GfSetCaption(GfControl* control, const std::string& caption) {
    // Works on `inner`, so it reaches frames, labels and the label inside a check box. Other
    // controls, such as push buttons, are left as they are.
    if (GTK_IS_FRAME(control->inner))
        gtk_frame_set_label(GTK_FRAME(control->inner), caption.c_str());
    else if (GTK_IS_LABEL(control->inner))
        gtk_label_set_text(GTK_LABEL(control->inner), caption.c_str());
}

std::string GfCaption(GfControl* control) {
    const char* text = nullptr;
    if (GTK_IS_FRAME(control->inner))
        text = gtk_frame_get_label(GTK_FRAME(control->inner));
    else if (GTK_IS_LABEL(control->inner))
        text = gtk_label_get_text(GTK_LABEL(control->inner));
    return text != nullptr ? text : "";
}

GfControl* GfTrackBarCreate(GfControl* box, int32_t left, int32_t top, int32_t width,
                            int32_t height, GfEvent onChange, void* owner) {
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_range_set_round_digits(GTK_RANGE(scale), 0);
    gtk_range_set_increments(GTK_RANGE(scale), 1, 5);
    Marks(GTK_SCALE(scale), 0, 10);
    GfControl* bar = Add(box->form, box, scale, scale, left, top, width, height, onChange, owner);
    // Connected after the scale is set up, so the set-up itself does not fire onChange, and after
    // Add, which makes the record that the handler receives.
    g_signal_connect(scale, "value-changed", G_CALLBACK(OnValueChanged), bar);
    // The bar must already be in the window to take its focus. Arrow keys then move it at once,
    // and as a scale is no button, Enter still reaches the default button. With several bars the
    // last one created has the focus.
    gtk_widget_grab_focus(scale);
    return bar;
}

void GfTrackBarSetRange(GfControl* bar, int32_t minimum, int32_t maximum) {
    // A position outside the new range is moved to its nearest end, which fires the event:
    // position 8 becomes 5 when the range shrinks to 0 to 5.
    gtk_range_set_range(GTK_RANGE(bar->inner), minimum, maximum);
    Marks(GTK_SCALE(bar->inner), minimum, maximum);
}

void GfTrackBarSetPosition(GfControl* bar, int32_t position) {
    // GTK limits the value to the current range, so set the range first: 20 on a new bar (0 to 10)
    // ends at 10.
    gtk_range_set_value(GTK_RANGE(bar->inner), position);
}

int32_t GfTrackBarPosition(GfControl* bar) {
    // The scale stores a double; rounding keeps a value just below a whole number, such as 2.9999,
    // from being cut to 2.
    return static_cast<int32_t>(std::lround(gtk_range_get_value(GTK_RANGE(bar->inner))));
}

int32_t GfTrackBarMin(GfControl* bar) {
    return static_cast<int32_t>(
        gtk_adjustment_get_lower(gtk_range_get_adjustment(GTK_RANGE(bar->inner))));
}

int32_t GfTrackBarMax(GfControl* bar) {
    return static_cast<int32_t>(
        gtk_adjustment_get_upper(gtk_range_get_adjustment(GTK_RANGE(bar->inner))));
}

GfControl* GfLabelCreate(GfControl* box, int32_t left, int32_t top, int32_t width, int32_t height,
                         GfEvent onClick, void* owner) {
    // A GtkLabel has no window of its own to receive clicks, so an event box around it catches
    // them. The box becomes `widget` and the label `inner`.
    GtkWidget* events = gtk_event_box_new();
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(events), label);
    gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK);
    GfControl* control =
        Add(box->form, box, events, label, left, top, width, height, onClick, owner);
    g_signal_connect(events, "button-press-event", G_CALLBACK(OnPress), control);
    return control;
}

void GfLabelSetLinkFont(GfControl* label, int32_t points, uint8_t red, uint8_t green,
                        uint8_t blue) {
    PangoAttrList* attributes = pango_attr_list_new();
    // Pango counts sizes in 1/1024 point, so 8 points are passed as 8192. The list takes over each
    // attribute inserted, so only the list itself is released below.
    pango_attr_list_insert(attributes, pango_attr_size_new(points * PANGO_SCALE));
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // Widens 8-bit colours to Pango's 16 bits over the full range: 255 x 257 = 65535, and 0 stays
    // 0.
    pango_attr_list_insert(attributes, pango_attr_foreground_new(static_cast<guint16>(red * 257),
                                                                 static_cast<guint16>(green * 257),
                                                                 static_cast<guint16>(blue * 257)));
    gtk_label_set_attributes(GTK_LABEL(label->inner), attributes);
    pango_attr_list_unref(attributes);
}

void GfLabelSetHandCursor(GfControl* label) {
    // Labels are normally set up before the form is shown and have no GdkWindow yet; the cursor is
    // then set as soon as one is made.
    if (gtk_widget_get_realized(label->widget))
        SetHandCursor(label->widget, nullptr);
    else
        g_signal_connect(label->widget, "realize", G_CALLBACK(SetHandCursor), nullptr);
}

GfControl* GfTextCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // Lets the label be narrower than its text, so a long text is shortened in the middle to the
    // given width instead of widening the control; its start and end stay readable.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    return Add(form, nullptr, label, label, left, top, width, height, nullptr, nullptr);
}

void GfSetHint(GfControl* control, const std::string& hint) {
    // nullptr removes the tooltip altogether.
    gtk_widget_set_tooltip_text(control->widget, hint.empty() ? nullptr : hint.c_str());
}

std::string GfHint(GfControl* control) {
    gchar* hint = gtk_widget_get_tooltip_text(control->widget);
    const std::string text = hint != nullptr ? hint : "";
    g_free(hint);
    return text;
}

void GfSetHorizontal(GfControl* control, int32_t left, int32_t width) {
    control->left = left;
    // The -1 drops the height request, so the control then takes the height it needs itself. The
    // position is worked out from the box again; moving a box does not move the controls in it.
    gtk_widget_set_size_request(control->widget, width, -1);
    gtk_fixed_move(GTK_FIXED(control->form->fixed), control->widget, ClientLeft(control),
                   ClientTop(control));
}

int32_t GfLeft(GfControl* control) {
    return control->left;
}

int32_t GfWidth(GfControl* control) {
    int width = 0;
    // Reads the requested width, not the allocated one, so it also works before the form has been
    // shown.
    gtk_widget_get_size_request(control->widget, &width, nullptr);
    return width;
}

GfControl* GfCheckBoxCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                            const std::string& caption) {
    GtkWidget* check = gtk_check_button_new_with_label(caption.c_str());
    // The label inside the button is passed as `inner`, which is what lets GfSetCaption and
    // GfCaption work on a check box.
    return Add(form, nullptr, check, gtk_bin_get_child(GTK_BIN(check)), left, top, width, height,
               nullptr, nullptr);
}

void GfSetChecked(GfControl* box, bool checked) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box->widget), checked);
}

bool GfChecked(GfControl* box) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box->widget));
}

GfControl* GfChoiceCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::vector<std::string>& choices) {
    GtkWidget* list = gtk_combo_box_text_new();
    for (const std::string& choice : choices)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), choice.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), 0);
    return Add(form, nullptr, list, list, left, top, width, height, nullptr, nullptr);
}

void GfSetChoice(GfControl* list, int32_t index) {
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list->widget));
    // An index outside the list leaves the choice alone; with three entries 0 to 2 are accepted.
    // Without the test, -1 would clear the choice.
    if (index >= 0 && index < gtk_tree_model_iter_n_children(model, nullptr))
        gtk_combo_box_set_active(GTK_COMBO_BOX(list->widget), index);
}

int32_t GfChoice(GfControl* list) {
    return gtk_combo_box_get_active(GTK_COMBO_BOX(list->widget));
}

std::string GfChoiceText(GfControl* list) {
    // GTK returns a new string, or nullptr when nothing is chosen; it is copied and then freed.
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(list->widget));
    const std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

GfControl* GfButtonCreate(GfForm* form, int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::string& caption, GfButtonKind kind, GfEvent onClick,
                          void* owner) {
    GtkWidget* button = gtk_button_new_with_label(caption.c_str());
    GfControl* control =
        Add(form, nullptr, button, button, left, top, width, height, onClick, owner);
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), control);
    // OnKey uses the recorded buttons for Enter and Escape; a later button of the same kind takes
    // the earlier one's place. GTK requires a widget to be able to be the default before the
    // window accepts it as such.
    if (kind == GfButtonDefault) {
        form->defaultButton = control;
        gtk_widget_set_can_default(button, TRUE);
        gtk_window_set_default(GTK_WINDOW(form->window), button);
    } else if (kind == GfButtonCancel) {
        form->cancelButton = control;
    }
    return control;
}

bool GfChooseFolder(GfForm* form, const std::string& title, const std::string& start,
                    std::string& folder) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        title.c_str(), GTK_WINDOW(form->window), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    // Over the form and smaller than the smallest screens the form is placed on.
    gtk_window_set_position(GTK_WINDOW(chooser), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_default_size(GTK_WINDOW(chooser), 600, 400);
    // Restricts the choice to local folders, so that the result can be given as a file name.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                        start.empty() ? g_get_home_dir() : start.c_str());
    bool chosen = false;
    // Runs its own loop until the user answers. `folder` is written only when a folder was
    // accepted and has a file name; otherwise it keeps its value and the result is false.
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (name != nullptr) {
            folder = name;
            chosen = true;
            g_free(name);
        }
    }
    // gtk_dialog_run leaves the dialog in existence, so it is destroyed here whatever the answer
    // was.
    gtk_widget_destroy(chooser);
    return chosen;
}
