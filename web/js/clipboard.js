// Copies text for the "Copy as ..." buttons. Where the browser refuses the
// clipboard, the text is shown selected in a read-only box to copy by hand.
export async function copyText(text, status, box) {
  box.value = text;
  try {
    await navigator.clipboard.writeText(text);
    box.hidden = true;
    status.textContent = "Copied.";
  } catch {
    box.hidden = false;
    box.focus();
    box.select();
    status.textContent = "The browser did not allow copying: the text is selected below.";
  }
}
