<?xml version="1.0" encoding="UTF-8"?>
<!-- Inlines the multi-reference values of a SOAP-encoded response: an
     element that points at another with href="#id" receives that element's
     attributes and content, and the referenced values that stand on their
     own in the body (the multiRef elements) are dropped. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:key name="ref" match="*[@id]" use="@id"/>

  <xsl:template match="@*|node()">
    <xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy>
  </xsl:template>

  <!-- A value referenced from elsewhere in the body lives on at its referrer. -->
  <xsl:template match="*[local-name()='Body']/*[@id][key('refby', concat('#', @id))]"/>
  <xsl:key name="refby" match="*[@href]" use="@href"/>

  <xsl:template match="*[starts-with(@href, '#')]">
    <xsl:variable name="target" select="key('ref', substring(@href, 2))"/>
    <xsl:copy>
      <xsl:apply-templates select="@*[name() != 'href']"/>
      <xsl:apply-templates select="$target/@*[name() != 'id' and local-name() != 'root']"/>
      <xsl:apply-templates select="$target/node()"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
