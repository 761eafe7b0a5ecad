/* Prints the X server's current cursor image, as the XFIXES extension
 * shows it: "<width>x<height>+<xhot>+<yhot> <checksum of the pixels>". */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    /* The query insists on both addresses, though their values are not used here. */
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        fprintf(stderr, "the display has no XFIXES\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        fprintf(stderr, "no cursor image\n");
        return 1;
    }
    /* Multiplying by 31 before each addition makes the order of the pixels count, and overflow
       just wraps. Xlib keeps 32-bit pixels in unsigned longs, so the mask leaves out the upper
       half. */
    unsigned long sum = 0;
    for (unsigned long i = 0; i < (unsigned long)image->width * image->height; ++i)
        sum = sum * 31u + (unsigned long)(image->pixels[i] & 0xFFFFFFFFu);
    printf("%ux%u+%u+%u %lx\n", image->width, image->height, image->xhot, image->yhot, sum);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
