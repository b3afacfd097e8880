#pragma once

// Shared design values of the windows: colours, fonts and twips.
