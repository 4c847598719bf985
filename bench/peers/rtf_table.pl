# Writes the table file of table_peers.py as an RTF table with RTF::Writer
# (Debian librtf-writer-perl), one table row a row, and prints the seconds
# spent writing (the table file is read before the clock starts).
#   rtf_table.pl TABLE.tsv OUT.rtf
use strict;
use warnings;
use RTF::Writer;
use Time::HiRes qw(time);

my ($table, $out) = @ARGV;
open(my $in, '<:encoding(UTF-8)', $table) or die "cannot read $table: $!";
my @rows;
while (my $line = <$in>) {
  chomp $line;
  my @cells;
  for my $cell (split /\t/, $line) {
    my $value = substr($cell, 1);
    $value =~ tr/./,/ if substr($cell, 0, 1) eq 'n';
    push @cells, $value;
  }
  push @rows, \@cells;
}
close $in;

my $start = time;
my $rtf = RTF::Writer->new_to_file($out);
$rtf->prolog('fonts' => ['Arial']);
my $columns = 0;
for (@rows) { $columns = @$_ if @$_ > $columns }
my $decl = RTF::Writer::TableRowDecl->new('widths' => [(1400) x $columns], 'borders' => 1);
$rtf->row($decl, @$_) for @rows;
$rtf->close;
printf "%f\n", time - $start;
