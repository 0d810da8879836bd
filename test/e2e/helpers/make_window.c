/* A small X client for the screensaver tests: it plays the part of the screensaver daemon,
 * which owns a window and hands it to Boxel to draw in, and it reads back what was drawn.
 *
 *   make_window create W H     create and map a W x H window, print its id (decimal) and
 *                              keep it until killed
 *   make_window resize ID W H  change the size of window ID
 *   make_window state ID       print "viewable", "unviewable", "unmapped" or "gone"
 *   make_window root           print the id of the root window
 *   make_window sample ID      read window ID's pixels and print
 *                                "WIDTH HEIGHT COLOURS TINTED EDGEX EDGEY HASH"
 *                              COLOURS: distinct colours; TINTED: distinct colours with some
 *                              red or green; EDGEX: 1 when the leftmost and rightmost
 *                              columns are all black; EDGEY: likewise the top and bottom
 *                              rows; HASH: a digest of all pixels, to tell a changing
 *                              picture from a still one
 *   make_window unused         print the id of a window that does not exist (made and
 *                              destroyed at once)
 *
 * Exit status 0 on success, 1 when the display cannot be opened or a window cannot be read.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int lastError = 0;

/* Records an error instead of ending the process, so that a missing window is an answer. */
static int recordError(Display *display, XErrorEvent *event) {
  (void)display;
  lastError = event->error_code;
  return 0;
}

static Display *openDisplay(void) {
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "make_window: cannot open display\n");
    exit(1);
  }
  XSetErrorHandler(recordError);
  return display;
}

static Window parseId(const char *text) { return (Window)strtoul(text, NULL, 0); }

static _Noreturn void create(int width, int height) {
  Display *display = openDisplay();
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.background_pixel = BlackPixel(display, screen);
  /* Like a screensaver daemon, the owner takes the window's button presses, which only one client
   * may do: a second client asking for them gets an error it must survive. */
  attributes.event_mask = StructureNotifyMask | ButtonPressMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                      (unsigned)height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "boxel-saver-host");
  XMapWindow(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  printf("%lu\n", (unsigned long)window);
  fflush(stdout);
  /* Keep the connection (and so the window) until a signal ends the process. */
  for (;;) pause();
}

static int resize(Window window, int width, int height) {
  Display *display = openDisplay();
  XResizeWindow(display, window, (unsigned)width, (unsigned)height);
  XSync(display, False);
  return lastError == 0 ? 0 : 1;
}

static int state(Window window) {
  Display *display = openDisplay();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    puts("gone");
    return 0;
  }
  puts(attributes.map_state == IsViewable ? "viewable" : attributes.map_state == IsUnviewable ? "unviewable" : "unmapped");
  return 0;
}

static int compareColours(const void *a, const void *b) {
  const unsigned long x = *(const unsigned long *)a, y = *(const unsigned long *)b;
  return (x > y) - (x < y);
}

static int sample(Window window) {
  Display *display = openDisplay();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    fprintf(stderr, "make_window: no window 0x%lx\n", (unsigned long)window);
    return 1;
  }
  const int width = attributes.width, height = attributes.height;
  XImage *image = XGetImage(display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (image == NULL) {
    fprintf(stderr, "make_window: cannot read window 0x%lx\n", (unsigned long)window);
    return 1;
  }
  const unsigned long red = image->red_mask, green = image->green_mask;
  unsigned long *colours = malloc(sizeof *colours * (size_t)width * (size_t)height);
  if (colours == NULL) return 1;
  size_t count = 0;
  int edgeX = 1, edgeY = 1;
  unsigned long long hash = 1469598103934665603ULL;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      colours[count++] = pixel;
      hash = (hash ^ pixel) * 1099511628211ULL;
      if ((x == 0 || x == width - 1) && pixel != 0) edgeX = 0;
      if ((y == 0 || y == height - 1) && pixel != 0) edgeY = 0;
    }
  }
  qsort(colours, count, sizeof *colours, compareColours);
  size_t distinct = 0, tinted = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && colours[i] == colours[i - 1]) continue;
    ++distinct;
    if ((colours[i] & (red | green)) != 0) ++tinted;
  }
  printf("%d %d %zu %zu %d %d %016llx\n", width, height, distinct, tinted, edgeX, edgeY, hash);
  free(colours);
  XDestroyImage(image);
  return 0;
}

static int unused(void) {
  Display *display = openDisplay();
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
  printf("%lu\n", (unsigned long)window);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "create") == 0) create(atoi(argv[2]), atoi(argv[3]));
  if (argc == 5 && strcmp(argv[1], "resize") == 0) return resize(parseId(argv[2]), atoi(argv[3]), atoi(argv[4]));
  if (argc == 3 && strcmp(argv[1], "state") == 0) return state(parseId(argv[2]));
  if (argc == 3 && strcmp(argv[1], "sample") == 0) return sample(parseId(argv[2]));
  if (argc == 2 && strcmp(argv[1], "root") == 0) {
    printf("%lu\n", (unsigned long)DefaultRootWindow(openDisplay()));
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "unused") == 0) return unused();
  fprintf(stderr, "usage: make_window create W H | resize ID W H | state ID | root | sample ID | unused\n");
  return 2;
}
