package lumivue.test;

import java.lang.management.ManagementFactory;

// The class the bridge tests call: echoes, reports how the VM was started,
// and throws on request.
public class Bridge {
    private static int instances = 0;

    public Bridge() {
        instances++;
    }

    public String echo(String text) {
        return "[" + text + "]";
    }

    public String property(String name) {
        return System.getProperty(name);
    }

    public String vmArguments(String separator) {
        return String.join(separator, ManagementFactory.getRuntimeMXBean().getInputArguments());
    }

    public String maxHeapMB(String unused) {
        return Long.toString(Runtime.getRuntime().maxMemory() / (1024 * 1024));
    }

    public String instanceCount(String unused) {
        return Integer.toString(instances);
    }

    public String fail(String text) {
        throw new IllegalStateException("refused " + text);
    }

    public boolean isReady() {
        return true;
    }

    public boolean isBroken() {
        return false;
    }

    public boolean explode() {
        throw new UnsupportedOperationException("no");
    }
}
