// Transfer syntaxes that only the codec tests' own modules serve.
#pragma once

#define LV_TEST_SYNTAX_INVERT L"1.2.999.31.4107.99.17.1"
#define LV_TEST_SYNTAX_MISNAMED L"1.2.999.31.4107.99.17.2"
