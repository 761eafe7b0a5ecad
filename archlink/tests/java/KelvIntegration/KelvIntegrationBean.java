package KelvIntegration;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.concurrent.atomic.AtomicInteger;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;

// Stand-in for the PACS integration bean in the client's tests. It answers
// each request with the fixture that the test wrote for the request's kind
// ("<appdata>/kelvfixtures/<kind>.xml", the kind being the request
// element's name), and records every call, one line each, in
// "<log folder>/kelvstandin.log" as "<bean number>\t<call>\t<text>". A
// fixture that starts with "THROW " makes the call throw with the rest as
// the message. A log-on request is also read as XML and its user name and
// password recorded as the bean's parser sees them. Init answers the
// fixture "init" when there is one (to make it throw).
public class KelvIntegrationBean {
    private static final AtomicInteger beans = new AtomicInteger();
    private final int number = beans.incrementAndGet();
    private Path fixtures;
    private Path log;

    public KelvIntegrationBean() {}

    public void Init(String appData, String logFolder, String workFolder) {
        fixtures = Paths.get(appData, "kelvfixtures");
        log = Paths.get(logFolder, "kelvstandin.log");
        try {
            Files.createDirectories(Paths.get(logFolder));
        } catch (IOException e) {
            throw new IllegalStateException("no log folder " + logFolder, e);
        }
        record("Init", appData + "|" + logFolder + "|" + workFolder);
        if (Files.exists(fixtures.resolve("init.xml"))) answer("init");
    }

    public String doRequest(String request) {
        record("doRequest", request);
        String kind;
        try {
            Document document = DocumentBuilderFactory.newInstance().newDocumentBuilder()
                .parse(new ByteArrayInputStream(request.getBytes(StandardCharsets.UTF_8)));
            Element body = (Element) document.getDocumentElement().getFirstChild();
            kind = body.getTagName();
            if (kind.equals("logon")) {
                record("user", body.getElementsByTagName("username").item(0).getTextContent());
                record("password", body.getElementsByTagName("password").item(0).getTextContent());
            }
        } catch (Exception e) {
            throw new IllegalArgumentException("request is no XML: " + e.getMessage());
        }
        return answer(kind);
    }

    public String checkStsMatch(String studyUid, String sts) {
        record("checkStsMatch", studyUid + "|" + sts);
        return answer("sts");
    }

    public void setDatabaseHost(String host, String port) {
        record("setDatabaseHost", host + "|" + port);
    }

    private String answer(String kind) {
        String text;
        try {
            text = new String(Files.readAllBytes(fixtures.resolve(kind + ".xml")), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new IllegalStateException("no fixture for " + kind);
        }
        if (text.startsWith("THROW ")) throw new IllegalStateException(text.substring(6));
        return text;
    }

    private synchronized void record(String call, String text) {
        String line = number + "\t" + call + "\t" + text + "\n";
        try {
            Files.write(log, line.getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE,
                StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new IllegalStateException("cannot write " + log, e);
        }
    }
}
